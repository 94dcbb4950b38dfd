/*
 * Rules behind the maintenance windows for partida kinds and for the partidas of one account. Kind
 * and partida removals first pass the user's rights, the protected service kind "00" and in-use
 * checks on the read transaction. The write transaction opens only after the user confirms. The
 * list loaders commit and restart their own transaction, so each fill reads a fresh snapshot into
 * the grid model. A second group of functions turns list columns and rows into fixed-width text
 * lines and writes them to a file in the windows-1251 encoding with CRLF endings.
 */
#include "ledger/partidarules.h"

#include <QFile>
#include <QStringEncoder>
#include <algorithm>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"

// The kind number that MayEdit and Remove refuse to touch; KindPartNumber turns typed "0" or
// non-numbers into it.
const QString kServiceKindNum = QStringLiteral("00");

namespace {
// The office id bound as ONR/rOnr in every office-scoped statement here.
QString Office() {
    return InstitutionConfig.RRemoteLocationId;
}

// Rdb$Database has exactly one row, so the select yields a row only when either exists test holds;
// next() returns true exactly when the kind is named by an account or a partida.
bool KindInUse(fb::Transaction& tr, int id) {
    tr.ensureStarted();
    fb::Query q(tr,
                QStringLiteral("Select 1 from Rdb$Database where exists (Select 1 from Ans where PartId=:Id) "
                               "or exists (Select 1 from Part where PartId=:Id)"));
    q.bind(QStringLiteral("Id"), id);
    q.exec();
    return q.next();
}
}  // namespace

// ---------------------------------------------------------------- kinds

QString KindPartNumber(const QString& typed) {
    // Examples: "7" gives "07", " 5 " gives "05", "abc" gives "00", "12" gives "12"; a negative
    // such as "-3" stays "-3" with no padding.
    bool ok = false;
    int n = typed.trimmed().toInt(&ok);
    if (!ok)
        n = 0;
    if (n >= 0 && n <= 9)
        return QStringLiteral("0") + QString::number(n);
    return QString::number(n);
}

// Committing any open work and starting again makes the list show rows saved since the last load.
void TKindPartRules::LoadList(fb::Transaction& own, grid::RowModel& rows) {
    own.commitIfActive();
    own.start();
    fb::Query q(own, QStringLiteral("Select * from KindPart order by Id"));
    q.exec();
    rows.load(q);
}

std::optional<TKindPart> TKindPartRules::Read(int id) {
    read_.ensureStarted();
    fb::Query q(read_, QStringLiteral("Select * from KindPart where id=:id;"));
    q.bind(QStringLiteral("id"), id);
    q.exec();
    if (!q.next())
        return std::nullopt;
    return TKindPart{q.value(QStringLiteral("ID")).toInt(), q.value(QStringLiteral("NUM")).toString(),
                     q.value(QStringLiteral("NAME")).toString()};
}

// The name and number are checked before any transaction is opened. A new kind (id 0) is stored
// under the normalised number after a duplicate search inside the same write transaction. An
// existing kind gets only its name changed; its number stays.
bool TKindPartRules::Save(int id, const QString& typedNum, const QString& name) {
    if (name.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Въведете наименование на партидата"));
        return false;
    }
    if (typedNum.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Невъведен номер партидата"));
        return false;
    }
    fb::TransactionGuard guard(write_);
    if (id == 0) {
        const QString num = KindPartNumber(typedNum);
        fb::Query find(write_, QStringLiteral("Select id from KindPart where num=:Num;"));
        find.bind(QStringLiteral("Num"), num);
        find.exec();
        const bool taken = find.next();
        find.close();
        if (taken) {
            // Rolled back before the warning so no transaction is left open while the message
            // waits.
            guard.rollback();
            ShowWarning(QStringLiteral("Този номер партида е въведен от Вас! Въведете друг номер."));
            return false;
        }
        fb::Query ins(write_, QStringLiteral("Insert into KindPart(Num,Name) values(:Num,:Name);"));
        ins.bind(QStringLiteral("Num"), num).bind(QStringLiteral("Name"), name);
        ins.exec();
    } else {
        fb::Query upd(write_, QStringLiteral("Update kindPart set Name=:Name Where id=:id;"));
        upd.bind(QStringLiteral("Name"), name).bind(QStringLiteral("id"), id);
        upd.exec();
    }
    guard.commit();
    return true;
}

// Rights come before the service-kind check, so a user without modify rights sees only the rights
// message.
bool TKindPartRules::MayEdit(const QString& num) {
    if (EmplRights.CanModify == 0) {
        ShowInfo(QStringLiteral("Нямате предоставени права да коригирате данни"));
        return false;
    }
    if (num.trimmed() == kServiceKindNum) {
        ShowWarning(QStringLiteral("Тази номенклатура има служебна функция и нямате право да я редактирате"));
        return false;
    }
    return true;
}

// Checks in order: delete rights, service kind, use by accounts or partidas, the user's
// confirmation. Only then is the delete run and committed.
bool TKindPartRules::Remove(const TKindPart& kind) {
    if (EmplRights.CanDelete == 0) {
        ShowInfo(QStringLiteral("Нямате предоставени права да изтривате данни"));
        return false;
    }
    if (kind.num.trimmed() == kServiceKindNum) {
        ShowWarning(QStringLiteral("Тази номенклатура има служебна функция и нямате право да я премахнете"));
        return false;
    }
    // Accounts and partidas of the kind would be left naming a kind that is gone.
    if (KindInUse(read_, kind.id)) {
        ShowWarning(
            QStringLiteral("Видът партида се използва от сметки или партиди и не може да бъде премахнат"));
        return false;
    }
    if (!ConfirmYesNo(QStringLiteral("Потвърдете премахването на ") + kind.name))
        return false;
    fb::TransactionGuard guard(write_);
    fb::Query del(write_, QStringLiteral("delete from KindPart where Id=:Id;"));
    del.bind(QStringLiteral("Id"), kind.id);
    del.exec();
    guard.commit();
    return true;
}

// ---------------------------------------------------------------- partidas of an account

std::optional<TPartAccount> TPartidaRules::ReadAccount(int code) {
    read_.ensureStarted();
    fb::Query q(read_, QStringLiteral("Select * from Ans where code=:pcode;"));
    q.bind(QStringLiteral("pcode"), code);
    q.exec();
    if (!q.next())
        return std::nullopt;
    // SINS and SUBANS are trimmed so the caption reads "Партиди към сметка 401/12" with no
    // padding; an account code with no row gives nothing.
    return TPartAccount{code, q.value(QStringLiteral("SINS")).toString().trimmed(),
                        q.value(QStringLiteral("SUBANS")).toString().trimmed(),
                        q.value(QStringLiteral("ISAUTOGEN")).toInt()};
}

QString TPartidaRules::AccountCaption(const TPartAccount& account) {
    return QStringLiteral("Партиди към сметка %1/%2").arg(account.sins, account.subAns);
}

void TPartidaRules::LoadList(fb::Transaction& own, grid::RowModel& rows, int codeAns) {
    own.commitIfActive();
    own.start();
    // Rows come from the ViewPart procedure for the account, ordered by the RcustNum column.
    fb::Query q(own, QStringLiteral("Select * from ViewPart(:pCodeans) order by RcustNum"));
    q.bind(QStringLiteral("pCodeans"), codeAns);
    q.exec();
    rows.load(q);
}

// Only ISAUTOGEN equal to 1 refuses; any other value, 0 or otherwise, allows.
bool TPartidaRules::MayCreate(const TPartAccount& account) {
    if (account.isAutoGen != 1)
        return true;
    ShowWarning(QStringLiteral("Партидите по тази сметка се създават автоматично от програмата"));
    return false;
}

bool TPartidaRules::MayEdit(const TPartAccount& account) {
    if (account.isAutoGen != 1)
        return true;
    ShowWarning(QStringLiteral("Партидите по тази сметка се подържат автоматично от програмата"));
    return false;
}

bool TPartidaRules::Remove(int codeAns, int partId, const QString& name) {
    const QString onr = Office();
    read_.ensureStarted();
    fb::Query test(read_, QStringLiteral("Select nEnabled from ENABLEDELPART(:cOnr, :nCodeAns, :nPart_Id)"));
    test.bind(QStringLiteral("cOnr"), onr)
        .bind(QStringLiteral("nCodeAns"), codeAns)
        .bind(QStringLiteral("nPart_Id"), partId);
    // The procedure's answer: 0 allows removal, 2 means a contract or obligation holds the
    // partida, and any other value is reported as non-zero turnovers.
    const int refusal = test.scalar().toInt();
    if (refusal == 2) {
        // A contract or an obligation would be left without its partida.
        ShowWarning(
            QStringLiteral("Партидата е свързана с договор за наем или финансово задължение и не е "
                           "възможно да я премахнете"));
        return false;
    }
    if (refusal != 0) {
        ShowWarning(
            QStringLiteral("Партидата е с ненулеви обороти и не е възможно да я премахнете в момента"));
        return false;
    }
    if (!ConfirmYesNo(QStringLiteral("Потвърдете премахването на партида: ") + name))
        return false;
    fb::TransactionGuard guard(write_);
    // A database error from DELPART rolls the write transaction back and shows one general error
    // instead of propagating.
    try {
        fb::Query del(write_, QStringLiteral("Execute procedure DELPART(:cOnr, :nCodeAns, :nPart_Id)"));
        del.bind(QStringLiteral("cOnr"), onr)
            .bind(QStringLiteral("nCodeAns"), codeAns)
            .bind(QStringLiteral("nPart_Id"), partId);
        del.exec();
        guard.commit();
    } catch (const fb::Error&) {
        guard.rollback();
        ShowError(QStringLiteral("Грешка при премахване на партида"));
        return false;
    }
    return true;
}

bool TPartidaRules::MayShowBalances(int partidaCount) {
    if (partidaCount > 0)
        return true;
    ShowWarning(QStringLiteral("Все още не сте създали партиди по сметката"));
    return false;
}

// partId 0 selects every partida of the account and leaves out the :p3 parameter.
TPartidaBalancesQuery PartidaBalancesQuery(int partId) {
    if (partId == 0)
        return {QStringLiteral("За всички партиди"),
                QStringLiteral("Select * from Parts_C where Ronr=:rOnr and rCodeAns=:p2")};
    return {QStringLiteral("За партида"),
            QStringLiteral("Select * from Parts_C where Ronr=:rOnr  and rCodeAns=:p2 and rID=:p3")};
}

void LoadPartidaBalances(fb::Transaction& own, grid::RowModel& rows, int codeAns, int partId) {
    own.commitIfActive();
    own.start();
    fb::Query q(own, PartidaBalancesQuery(partId).sql);
    q.bind(QStringLiteral("rOnr"), Office()).bind(QStringLiteral("p2"), codeAns);
    // p3 is bound only when the statement chosen for that partId contains it.
    if (partId != 0)
        q.bind(QStringLiteral("p3"), partId);
    q.exec();
    rows.load(q);
}

// ---------------------------------------------------------------- formats

const std::vector<TPartidaFormat>& PartidaFormats() {
    static const std::vector<TPartidaFormat> formats = {
        {QStringLiteral("Притежател"), QStringLiteral("ХХ-централен офис или до 99 отдалечени офиси"),
         QStringLiteral(
             "Когато предприятието е дефинирано като централен офис, които обединява данните от подчинени "
             "офиси този номер идентифицира конкретния собственик на сметката. За централен офис тези "
             "позиции са \"00\".")},
        {QStringLiteral("Сметка"), QStringLiteral("ХХХХ - синтетична"),
         QStringLiteral(
             "Това е синтетичната сметка по която е разкрита партидата! Използвайте само А/П или А сметки "
             "за разчетни отношения с клиенти или сметки от групата на други дебитори. Партиди не са "
             "предвидени за П сметки.")},
        {QStringLiteral("Подсметка"), QStringLiteral("ХХХХХХ - до 6 цифри"),
         QStringLiteral(
             "Можете за всяка синтетична сметка да разкривате до 1 милион подсметки. Към всяка такава "
             "подсметка можете да имате до 99 различни партиди.")},
        {QStringLiteral("Партида"), QStringLiteral("ХХ - до 99 различни партиди от номенклатура"),
         QStringLiteral(
             "Когато сметката се води на аналитично ниво е необходимо да разкриете първо съответните "
             "партиди според стопанския си интерес и по избраните сметка и подсметка да изберете желаната "
             "от Вас партида.")},
        {QStringLiteral("Клиентски номер"), QStringLiteral("ХХХХХХ до 1 милион без 1 клиент"),
         QStringLiteral(
             "Предвидено е използването на партиди в продукта само за разширено отчитане на разчетни "
             "отношения с клиенти.")},
        {QStringLiteral("Бр.сметки за клиента"),
         QStringLiteral("ХХ - до 99 клиентски сметки за една партида"),
         QStringLiteral(
             "Идентифицира броя договори или други отчетни форми за един клиент по една и съща партида, "
             "сметка и подсметка.Максималният брой клиентски сметки за един и същи клиент от една "
             "партида,с-ка, подсметка е 99")},
    };
    return formats;
}

// Each column is pixelWidth/10 characters wide, but never narrower than the digits of its index; a
// column 10 with pixelWidth 5 prints 2 wide. Missing cells of a short row print empty. The closing
// rule is the sum of width+2 over the columns, e.g. 24 for widths 8 and 12, followed by an empty
// line. It appears only when there are rows.
QStringList ListViewLines(const std::vector<TListColumn>& columns, const std::vector<QStringList>& rows) {
    const int n = int(columns.size());
    std::vector<int> width(columns.size()), print(columns.size());
    for (int i = 0; i < n; ++i) {
        width[size_t(i)] = columns[size_t(i)].pixelWidth / 10;
        print[size_t(i)] = std::max(width[size_t(i)], int(QString::number(i).size()));
    }
    const QString gap(4, u' ');
    // Values are never cut: a longer one pushes the rest of its line to the right.
    auto cell = [&](const QString& v, int i) { return v.leftJustified(print[size_t(i)], u' ') + gap; };
    QStringList lines;
    QString head, rule;
    for (int i = 0; i < n; ++i) {
        head += cell(columns[size_t(i)].caption, i);
        rule += QString(print[size_t(i)], u'=') + gap;
    }
    lines << head << rule;
    for (const QStringList& r : rows) {
        QString line;
        for (int i = 0; i < n; ++i) line += cell(i < r.size() ? r[i] : QString(), i);
        lines << line;
    }
    if (!rows.empty()) {
        int total = 0;
        for (int w : width) total += w + 2;
        lines << QString(total, u'=') << QString();
    }
    return lines;
}

// Returns false when the file cannot be opened for truncating write. Otherwise each line is
// encoded to windows-1251 and ended with CRLF, and the result is whether the file reports no error
// after the writes.
bool WriteTextLines(const QString& fileName, const QStringList& lines) {
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QStringEncoder enc("windows-1251");
    for (const QString& line : lines) {
        f.write(enc.encode(line));
        f.write("\r\n");
    }
    return f.error() == QFileDevice::NoError;
}
