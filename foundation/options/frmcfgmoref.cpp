/*
 * Provides the "Общи настройки" (general settings) window and the functions that read and store
 * those settings in both the Cfg table and the in-memory InstitutionConfig. CurrentGeneralSettings
 * turns the configuration into a TGeneralSettings value. TfrmCfgMoreF shows one, and chosen()
 * reads it back from the window. SaveGeneralSettings checks the value, writes it with trWrite_ and
 * only then copies it into memory. The two account lookups are filled through trRead_ only while
 * the VAT option is on, and vatOptionChanged keeps them in step with that option.
 */
#include "foundation/options/frmcfgmoref.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/options/frmselkasaf.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/ui/uiservice.h"

namespace {
// Lists the rows of Ans with har 1 or 2 whose ans starts with '45'. Both account lookups use the
// same list.
const QString kVatAccountsSql =
    QStringLiteral("Select * from Ans where har in(1,2) and ans starting with '45'");

// Converts the configuration's "below zero means none" convention into an optional. For example,
// -1 gives nullopt while 0 and 17 are kept, so SaveGeneralSettings can turn nullopt back into -1.
std::optional<int> code(int c) {
    return c < 0 ? std::nullopt : std::optional<int>(c);
}
}  // namespace

TGeneralSettings CurrentGeneralSettings() {
    const TOnr& c = InstitutionConfig;
    TGeneralSettings s;
    s.isDogNum = c.RIsDogNum;
    s.isDogNumRepeat = c.RIsDognumrepeat;
    s.isBulOnlyDigit = c.RIsbulonlydigit;
    s.isMailNum = c.RIsmail_num;
    s.isDdsInMend = c.rIsDdsInMend;
    s.ddsInMendAnsCode = code(c.rDDSinMendAnsCode);
    s.ddsKtMendAnsCode = code(c.rddsKTMendansCode);
    s.isSimpleInvInMend = c.RISSIMPLEINVINMEND;
    return s;
}

bool SaveGeneralSettings(fb::Transaction& tr, const TGeneralSettings& s) {
    // One chosen account is enough to pass. For example, with VAT on, no first account and a
    // second account of 17, the check passes and -1 and 17 are stored. The check fails only when
    // both accounts are absent.
    if (s.isDdsInMend == 1 && !s.ddsInMendAnsCode && !s.ddsKtMendAnsCode) {
        ShowWarning(QStringLiteral("Не сте избрали сметка за начислен но невнесен ДДС"));
        return false;
    }
    // With VAT off, simplified invoices are always stored as 0, whatever the caller passed. This
    // matches vatOptionChanged, which resets that box.
    const int simpleInv = s.isDdsInMend == 0 ? 0 : s.isSimpleInvInMend;
    const int ddsCode = s.ddsInMendAnsCode.value_or(-1);
    const int ktCode = s.ddsKtMendAnsCode.value_or(-1);
    {
        // The guard covers the query. If exec throws before commit, the update is not kept and the
        // code that copies into memory below never runs.
        fb::TransactionGuard guard(tr);
        fb::Query q(
            tr, QStringLiteral("Update Cfg set IsDogNum=:IsDogNum, IsDognumrepeat=:IsDognumrepeat, "
                               "Isbulonlydigit=:Isbulonlydigit, isMail_num=:isMail_num, "
                               "IsDdsInMend=:IsDdsInMend, DDSinMendAnsCode=:DDSinMendAnsCode, "
                               "ddsKTMendansCode=:ddsKTMendansCode, ISSIMPLEINVINMEND=:ISSIMPLEINVINMEND"));
        q.bind(QStringLiteral("IsDogNum"), s.isDogNum)
            .bind(QStringLiteral("IsDognumrepeat"), s.isDogNumRepeat)
            .bind(QStringLiteral("Isbulonlydigit"), s.isBulOnlyDigit)
            .bind(QStringLiteral("isMail_num"), s.isMailNum)
            .bind(QStringLiteral("IsDdsInMend"), s.isDdsInMend)
            .bind(QStringLiteral("DDSinMendAnsCode"), ddsCode)
            .bind(QStringLiteral("ddsKTMendansCode"), ktCode)
            .bind(QStringLiteral("ISSIMPLEINVINMEND"), simpleInv);
        q.exec();
        q.close();
        guard.commit();
    }
    // Memory follows only what the database now holds.
    TOnr& c = InstitutionConfig;
    c.RIsDogNum = s.isDogNum;
    c.RIsDognumrepeat = s.isDogNumRepeat;
    c.RIsbulonlydigit = s.isBulOnlyDigit;
    c.RIsmail_num = s.isMailNum;
    c.rIsDdsInMend = s.isDdsInMend;
    c.rDDSinMendAnsCode = ddsCode;
    c.rddsKTMendansCode = ktCode;
    c.RISSIMPLEINVINMEND = simpleInv;
    return true;
}

// ---- the window -------------------------------------------------------------------

namespace {
QComboBox* yesNo(QWidget* parent) {
    auto* cb = new QComboBox(parent);
    cb->addItems({QStringLiteral("НЕ"), QStringLiteral("ДА")});
    return cb;
}
QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}
int index01(int v) {
    return v == 1 ? 1 : 0;
}
}  // namespace

TfrmCfgMoreF::TfrmCfgMoreF(QWidget* parent)
    : QDialog(parent),
      trRead_(Datam->db, fb::Isolation::ReadCommitted),
      trWrite_(Datam->db, fb::Isolation::ReadCommitted) {
    setWindowTitle(QStringLiteral("Общи настройки"));
    // Only the width is fixed here. FitHeightToWidth at the end of the constructor picks the
    // height for the wrapped labels.
    resize(720, 0);
    auto* main = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(0, 1);
    int row = 0;
    // The label goes in column 0, which stretches and wraps. The yes/no box goes in column 1,
    // aligned to the top so it stays level with the first line of a long label.
    const auto addRow = [&](QGridLayout* g, int& r, const QString& text, QWidget* w, QWidget* parent) {
        g->addWidget(wrapped(text, parent), r, 0);
        g->addWidget(w, r++, 1, Qt::AlignTop);
    };
    cbIsDogNum = yesNo(this);
    cbIsDognumrepeat = yesNo(this);
    cbIsbulonlydigit = yesNo(this);
    cbIsmail_num = yesNo(this);
    addRow(grid, row,
           QStringLiteral(
               "При въвеждане на договори за наемни отношение последните задължително притежават номер"),
           cbIsDogNum, this);
    addRow(grid, row, QStringLiteral("При въвеждане на номера на договори последните могат да се повтарят"),
           cbIsDognumrepeat, this);
    addRow(grid, row, QStringLiteral("При въвеждане на БУЛСТАТ се въвеждат само цифри"), cbIsbulonlydigit,
           this);
    addRow(grid, row,
           QStringLiteral("При изготвяне на уведомителни писма до наематели  използвай брояч на писмата"),
           cbIsmail_num, this);
    main->addLayout(grid);

    auto* vat = new QGroupBox(QStringLiteral("Условия по облагаеми  наемни отношения"), this);
    auto* vg = new QGridLayout(vat);
    vg->setColumnStretch(0, 1);
    int vrow = 0;
    cbIsDdsInMend = yesNo(vat);
    addRow(vg, vrow,
           QStringLiteral(
               "При извършване на реално месечно приключване на наемни отношения и приравнени към тях по "
               "облагаемите договорни отношения се начислява предварително ДДС."),
           cbIsDdsInMend, vat);
    lkDDSinMendAns = new TAnsLookup(vat);
    lkDdsKTMendAns = new TAnsLookup(vat);
    // The account captions and lookups span both columns, so each lookup gets the full width of
    // the group.
    vg->addWidget(
        wrapped(QStringLiteral("Активна сметка за начислен, но невнесен ДДС при месечни приключвания"), vat),
        vrow++, 0, 1, 2);
    vg->addWidget(lkDDSinMendAns, vrow++, 0, 1, 2);
    vg->addWidget(wrapped(QStringLiteral("Сметка за ДДС на продажбите "), vat), vrow++, 0, 1, 2);
    vg->addWidget(lkDdsKTMendAns, vrow++, 0, 1, 2);
    cbIsSimpleInvInMend = yesNo(vat);
    addRow(vg, vrow, QStringLiteral("По необлагаемите наемни отношения се създават опростени фактури:"),
           cbIsSimpleInvInMend, vat);
    main->addWidget(vat);

    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    main->addLayout(buttons.row);

    // The lookups start disabled, and loadData decides whether to enable them. A window that is
    // never loaded keeps them greyed out.
    enableAccounts(false);
    connect(cbIsDdsInMend, &QComboBox::activated, this, &TfrmCfgMoreF::vatOptionChanged);
    connect(cbIsSimpleInvInMend, &QComboBox::activated, this, &TfrmCfgMoreF::vatOptionChanged);
    connect(btnOk, &QPushButton::clicked, this, &TfrmCfgMoreF::okClicked);
    FitHeightToWidth(this);
}

void TfrmCfgMoreF::enableAccounts(bool on) {
    for (TAnsLookup* lk : {lkDDSinMendAns, lkDdsKTMendAns}) {
        lk->setEnabled(on);
        QPalette pal = lk->palette();
        // A disabled lookup takes the window's Button colour as its base, so it looks greyed out.
        // An enabled one takes the normal Base colour back.
        pal.setColor(QPalette::Base, palette().color(on ? QPalette::Base : QPalette::Button));
        lk->setPalette(pal);
    }
}

void TfrmCfgMoreF::loadData() {
    const TOnr& c = InstitutionConfig;
    // index01 shows "ДА" only for exactly 1. A stored 2 or -1 shows "НЕ", so OK would then write
    // 0.
    cbIsDogNum->setCurrentIndex(index01(c.RIsDogNum));
    cbIsDognumrepeat->setCurrentIndex(index01(c.RIsDognumrepeat));
    cbIsbulonlydigit->setCurrentIndex(index01(c.RIsbulonlydigit));
    cbIsmail_num->setCurrentIndex(index01(c.RIsmail_num));
    cbIsDdsInMend->setCurrentIndex(index01(c.rIsDdsInMend));
    cbIsSimpleInvInMend->setCurrentIndex(index01(c.RISSIMPLEINVINMEND));
    if (c.rIsDdsInMend == 1) {
        // Any transaction still open is ended first, so the lookups read from a freshly started
        // one.
        trRead_.commitIfActive();
        trRead_.start();
        lkDDSinMendAns->load(trRead_, kVatAccountsSql);
        lkDdsKTMendAns->load(trRead_, kVatAccountsSql);
        trRead_.commit();
        enableAccounts(true);
        // The keys are set only after load, because the lookups have no rows to match them against
        // before that.
        lkDDSinMendAns->setKeyValue(c.rDDSinMendAnsCode);
        lkDdsKTMendAns->setKeyValue(c.rddsKTMendansCode);
    } else {
        enableAccounts(false);
    }
}

// This is connected to both yes/no boxes of the VAT group. Changing the simplified-invoice box
// while VAT is on therefore reloads the account lists too.
void TfrmCfgMoreF::vatOptionChanged() {
    if (cbIsDdsInMend->currentIndex() != 1) {
        lkDDSinMendAns->clearRows();
        lkDdsKTMendAns->clearRows();
        enableAccounts(false);
        // Simplified invoices are forced back to "НЕ" whenever VAT is turned off.
        cbIsSimpleInvInMend->setCurrentIndex(0);
        return;
    }
    // The current choices are read before load refills the lists, and are put back afterwards.
    // Choices that were never made (nullopt) are not set.
    const std::optional<int> first = lkDDSinMendAns->keyValue();
    const std::optional<int> second = lkDdsKTMendAns->keyValue();
    trRead_.commitIfActive();
    trRead_.start();
    lkDDSinMendAns->load(trRead_, kVatAccountsSql);
    lkDdsKTMendAns->load(trRead_, kVatAccountsSql);
    trRead_.commit();
    if (first)
        lkDDSinMendAns->setKeyValue(*first);
    if (second)
        lkDdsKTMendAns->setKeyValue(*second);
    enableAccounts(true);
}

TGeneralSettings TfrmCfgMoreF::chosen() const {
    TGeneralSettings s;
    // Each yes/no box holds just two items and a current one, so currentIndex gives the 0/1 value
    // that is stored.
    s.isDogNum = cbIsDogNum->currentIndex();
    s.isDogNumRepeat = cbIsDognumrepeat->currentIndex();
    s.isBulOnlyDigit = cbIsbulonlydigit->currentIndex();
    s.isMailNum = cbIsmail_num->currentIndex();
    s.isDdsInMend = cbIsDdsInMend->currentIndex();
    s.ddsInMendAnsCode = lkDDSinMendAns->keyValue();
    s.ddsKtMendAnsCode = lkDdsKTMendAns->keyValue();
    s.isSimpleInvInMend = cbIsSimpleInvInMend->currentIndex();
    return s;
}

void TfrmCfgMoreF::okClicked() {
    // The window stays open when saving returns false, for example after the missing-account
    // warning. It closes only when the save succeeds.
    if (SaveGeneralSettings(trWrite_, chosen()))
        accept();
}

void ShowGeneralSettings() {
    TfrmCfgMoreF form;
    // loadData runs before the window is shown, so the window opens with the configuration's
    // values instead of the constructor's "НЕ" defaults.
    form.loadData();
    ui::execDialog(form);
}
