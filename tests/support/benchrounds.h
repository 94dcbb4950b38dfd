#pragma once
// Program against floor over alternate rounds: the side that goes first changes from round to
// round (the second often finds the file cache warmer), each round prints both rates and their
// ratio, and the end prints the median ratio with the lowest and highest round. At least three
// rounds, whatever is asked: one shot says little on a machine doing other work.

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

namespace testsupport {

inline double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The seconds f takes.
inline double Seconds(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(std::max<qint64>(t.nsecsElapsed(), 1)) / 1e9;
}

struct RoundsResult {
    double median = 0, low = 0, high = 0;  // of the ratios floor time / program time
};

// The median of the ratios with their range, for a benchmark that runs its rounds itself.
inline RoundsResult Summarize(const std::vector<double>& ratios) {
    if (ratios.empty())
        return {};
    return {Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
            *std::max_element(ratios.begin(), ratios.end())};
}

// "0.87 (range 0.80–0.93, 5 rounds)"
inline QString RatioText(const std::vector<double>& ratios) {
    const RoundsResult r = Summarize(ratios);
    return QStringLiteral("%1 (range %2–%3, %4 rounds)")
        .arg(r.median, 0, 'f', 2)
        .arg(r.low, 0, 'f', 2)
        .arg(r.high, 0, 'f', 2)
        .arg(ratios.size());
}

// Runs program(r) and floor(r) for r = 0 .. rounds-1, the program first in even rounds and the
// floor first in odd ones; each returns the seconds it timed (its own preparation left out).
// `units` of `unit` are done by each side per round (for the rates; 0 prints seconds alone).
// The ratio is floor time / program time: 1 is as fast as the floor.
inline RoundsResult AlternateRounds(QTextStream& out, const QString& what, int rounds, double units,
                                    const QString& unit, const std::function<double(int)>& program,
                                    const std::function<double(int)>& floor) {
    rounds = std::max(rounds, 3);
    std::vector<double> ratios, programTimes, floorTimes;
    const auto rate = [&](double s) {
        return units > 0
                   ? QStringLiteral("%1 s (%2 %3/s)").arg(s, 0, 'f', 3).arg(units / s, 0, 'f', 0).arg(unit)
                   : QStringLiteral("%1 s").arg(s, 0, 'f', 3);
    };
    for (int r = 0; r < rounds; ++r) {
        double p = 0, f = 0;
        if (r % 2 == 0) {
            p = program(r);
            f = floor(r);
        } else {
            f = floor(r);
            p = program(r);
        }
        programTimes.push_back(p);
        floorTimes.push_back(f);
        ratios.push_back(f / p);
        out << what << ", round " << r + 1 << (r % 2 ? " (floor first)" : " (program first)") << ": program "
            << rate(p) << ", floor " << rate(f) << ", ratio " << QString::number(f / p, 'f', 2) << Qt::endl;
    }
    out << what << ": median program " << rate(Median(programTimes)) << ", floor " << rate(Median(floorTimes))
        << "; median ratio floor/program " << RatioText(ratios) << Qt::endl;
    return Summarize(ratios);
}

// AlternateRounds for sides that write: each side also returns, through its QString, what it
// left behind (rows, sums), and the two sides of every round are set against each other. False
// when they differ in any round; the first round's is printed with `left` naming its parts.
inline bool AlternateRoundsLeavingTheSame(QTextStream& out, const QString& what, int rounds, double units,
                                          const QString& unit, const QString& left,
                                          const std::function<double(QString*)>& program,
                                          const std::function<double(QString*)>& floor) {
    rounds = std::max(rounds, 3);
    std::vector<QString> byProgram(static_cast<size_t>(rounds)), byFloor(static_cast<size_t>(rounds));
    AlternateRounds(
        out, what, rounds, units, unit, [&](int r) { return program(&byProgram[static_cast<size_t>(r)]); },
        [&](int r) { return floor(&byFloor[static_cast<size_t>(r)]); });
    bool same = true;
    for (size_t r = 0; r < byProgram.size(); ++r) {
        if (byProgram[r] != byFloor[r]) {
            same = false;
            out << what << ", round " << r + 1 << ": ROWS DIFFER: program " << byProgram[r] << ", floor "
                << byFloor[r] << Qt::endl;
        }
    }
    if (same)
        out << what << ": both sides leave " << byProgram.front() << " (" << left << ")" << Qt::endl;
    return same;
}

}  // namespace testsupport
