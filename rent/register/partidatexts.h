#pragma once
// A partida as operations name it: the four values of its Party row (trimmed, a null as empty)
// and the three forms the postings write: the four joined, each followed by ";", joined by ";".

#include <QString>
#include <QStringList>

namespace fb {
class Transaction;
}

namespace rentpart {

struct PartidaTexts {
    QString onr, par, custNum, num;
    QString joined, terminated, separated;
    QStringList forms() const { return {joined, terminated, separated}; }
};

PartidaTexts MakePartRl(const QString& onr, const QString& par, const QString& custNum, const QString& num);
// The texts of a partida (Party.PART_ID); an id that names no row gives empty values.
PartidaTexts ReadPartRl(fb::Transaction& tr, int partId);

}  // namespace rentpart
