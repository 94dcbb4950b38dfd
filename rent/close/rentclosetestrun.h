#pragma once
// "Тестово приключване" of the close window: the confirmation, the run with its progress bar,
// the refusals and failures in the user's words, and the grid read again.

class TfrmRentMF;

void RentTestRunClick(TfrmRentMF& w);
