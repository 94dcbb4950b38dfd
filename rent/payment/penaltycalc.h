#pragma once
// The contractual penalty: a daily coefficient applied to an amount over a number of days.
// The coefficient last used is kept for the user and offered again next time.

#include <QDate>

struct TPenalty {
    qint64 days = 0;  // end date less start date; negative when the start is later
    double amount = 0;
};

// Nothing is rounded: the window shows the amount with two decimals.
TPenalty CalcPenalty(const QDate& from, const QDate& to, double amount, double koef);

// The user's coefficient; 0.005 until one was kept.
double ReadPenaltyKoef();
void WritePenaltyKoef(double koef);
