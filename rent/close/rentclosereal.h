#pragma once
// The real monthly close of rent contracts, started from the close window: its checks, both
// confirmations, one accrual document per contract and the month's mark of the kinds.

class TfrmRentMF;

// "Реално приключване" of the window: runs the real close over the window's kinds and date and
// shows its outcome; the window's run commands stay disabled afterwards.
void RentRealRunClick(TfrmRentMF& w);
