#pragma once
// The analysis of internal operations: the articles of the internal documents (Norders.DNOM
// "6666666666") that carry a partida text are walked and the completion reported. Nothing
// is corrected or written. The window is in frmfixdtktrentf.h.

#include <QString>
#include <functional>
#include <vector>

namespace fb {
class Transaction;
}

extern const QString kFixDtKtConfirm;
extern const QString kFixDtKtNothing;
extern const QString kFixDtKtDone;

struct InternalPartidaArticle {
    int id = 0;
    QString dtPart, ktPart;
};

// The internal articles with a partida text, read in tr.
std::vector<InternalPartidaArticle> ReadInternalPartidaArticles(fb::Transaction& tr);

// The walk at the desk after the confirmation, in a read transaction of its own: false when
// the user declined or nothing was there to walk (each with its message); true when every
// article was walked (step is called after each) and the completion was reported.
bool RunFixDtKtAnalysis(const std::function<void()>& step);
