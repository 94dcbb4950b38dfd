/*
 * Defines every entry point that modules.h declares, each with the menu name that the information
 * box shows while no library has assigned it a routine. Each object starts with no routine, so a
 * call goes to ShowModuleMissing and returns a default-constructed result: false for the bool
 * pickers, an empty TRentReportConditions, and nothing for void routines. An EntryPoint keeps only
 * the pointer to its name, so every name here is a string literal or a namespace-scope array with
 * static storage. The Ask and Show steps of one module share a constant, so both report the same
 * name.
 */
#include "foundation/shell/modules.h"

#include "foundation/base/messages.h"

namespace modules {

// EntryPoint::operator() calls this whenever no routine is installed, passing moduleName(), which
// converts the stored UTF-8 bytes to a QString.
void ShowModuleMissing(const QString& moduleName) {
    // The module name replaces %1 inside the quotation marks, and the message tells the user that
    // the module is not available in this version of the program.
    ShowInfo(QStringLiteral("Модулът „%1“ не е наличен в тази версия на програмата.").arg(moduleName));
}

namespace {
// The unnamed namespace keeps these names private to this file. Each name is spelled once and
// shared, so kPenalties alone names all six penalty entry points below.
constexpr const char kPenalties[] = "Глоби и санкции [НП, глоби с фиш и др.]";
constexpr const char kRentInvoiceCreation[] = "Създаване на фактури по наемни отношения";
constexpr const char kInvProPrint[] = "Печат на фактури по наемни отношения";
constexpr const char kRentClose[] = "Месечно приключване на договори, разрешителни и др.";
constexpr const char kTaxClose[] = "Месечно приключване на допълнителни финансови задължения по договори";
constexpr const char kRentReport[] = "Финансови справки по договори";
constexpr const char kRentAnalysis[] = "Анализ на дължими суми";
constexpr const char kLicSettings[] = "Настройка - Годишни такси по издадени документи [Лицензии]";
}  // namespace

// Routine is EntryPoint<void()>. Without a routine, a call only shows the box and does nothing
// else.
Routine ShowGrowingInterestCalc{"Лихвен калкулатор с нарастваща главница"};
Routine ShowRentModule{"Регистър за наемни отношения и приравнени към тях"};
Routine ShowRentPaymentSearch{"Плащания по договорни отношения и тротоарни права"};
Routine ShowRentDocReversal{"Сторниране на фактура по договорни отношения"};
Routine ShowRentPkoReversal{"Сторниране на ПКО по договорни отношения"};
// Reversal windows of rent documents: TfrmInvAnRentF, TfrmInvIzvRentF, TfrmPkoAnRentF.
EntryPoint<void(int, int)> ShowRentInvoiceAnnul{"Анулиране на фактура по договорни отношения"};
EntryPoint<void(int, int)> ShowRentCreditNote{"Кредитно известие по договорни отношения"};
EntryPoint<void(int)> ShowRentPkoAnnul{"Анулиране на ПКО по договорни отношения"};
Routine ShowRentInvProSearch{"Заверяване на фактура от месечни приключвания"};
Routine ShowFixDtKtRent{"Анализ и автоматични корекции на вътрешни операции"};
// Without a routine, the out arguments are never written, so kinds keeps whatever the caller
// passed. An empty string then reads the same as a cancelled choice.
EntryPoint<void(QString&, QDate&)> AskRentInvoiceKinds{kRentInvoiceCreation};
EntryPoint<void(const QString&, const QDate&)> ShowRentInvoiceCreation{kRentInvoiceCreation};
// The register of monthly invoices and its dialogs.
EntryPoint<void(QString&, QString&, int&, int&)> AskInvProKinds{kInvProPrint};
// The three register entry points share kInvProPrint, so the box names the same module whichever
// step is missing.
EntryPoint<void(const QString&, const QString&, int, int)> ShowInvProRegister{kInvProPrint};
// When no routine is installed, year stays as the caller set it. It reads as "no filter" only if
// the caller starts it at 0.
EntryPoint<void(QString&, int&)> AskInvProFilter{kInvProPrint};

Routine ShowNewDogRent{"Нов договор за наем"};
EntryPoint<void(int)> ShowRentFirstSaldo{"Начални салда по договора"};
Routine ShowDogRentRegister{"Регистър - договори за наем"};
Routine ShowMobjRegister{"Регистър - Обекти"};
// Like the other out arguments, realClose is left untouched when no routine is installed.
EntryPoint<void(QString&, QString&, QDate&, bool&)> AskRentCloseKinds{kRentClose};
EntryPoint<void(const QString&, const QString&, const QDate&, bool)> ShowRentClose{kRentClose};
Routine ShowTrashRecalculation{"Обработка на такса смет(битови отпадъци) към 31.03.(30.04)"};
Routine ShowTrashDutyLetters{"Уведомителни писма за дължима такса битови отпадъци"};
EntryPoint<void(QString&, QString&, QDate&)> AskTaxCloseKinds{kTaxClose};
EntryPoint<void(const QString&, const QString&, const QDate&)> ShowTaxClose{kTaxClose};
Routine ShowRentCommonReports{"Общи справки"};
// When no routine is installed, this returns TRentReportConditions() with an empty selectSql and
// debtKind 0, which is the same result as a cancelled dialog.
EntryPoint<TRentReportConditions()> AskRentReportConditions{kRentReport};
EntryPoint<void(const TRentReportConditions&)> ShowRentReport{kRentReport};
Routine ShowTenantsIndex{"Азбучник на наематели"};
Routine ShowRentSums{"Други"};
Routine ShowStreetObjects{"Обекти разположени на улица"};
Routine ShowActivityObjects{"Обекти по вид дейност"};
// This uses the report's result type, so a missing analysis module also returns an empty
// selectSql.
EntryPoint<TRentReportConditions()> AskRentAnalysisConditions{kRentAnalysis};
EntryPoint<void(const TRentReportConditions&)> ShowRentAnalysis{kRentAnalysis};
Routine ShowRentTaxKinds{"Видове  режийни и други плащания по договори"};
// The windows the register of rent relations (TfrmDogRegF) opens.
EntryPoint<void(int)> ShowDogRentEdit{"Редакция на договор"};
EntryPoint<void(int)> ShowDogRentAnnex{"Анекс на договор"};
EntryPoint<void(int, int, const QString&)> ShowDogRentEnd{"Прекратяване на договор"};
EntryPoint<void(int)> ShowRejCosts{"Режийни разходи за договор-[Ръчно отчитане]"};
EntryPoint<void(int)> ShowDogRentBlock{"Блокиране на договор"};
EntryPoint<void(int)> ShowDogRentUnblock{"Разблокиране на договор"};
EntryPoint<void(int)> ShowDogRentAccFix{"Преномериране на сметка по договор"};
// The bool form returns false when no routine is installed, which callers cannot tell apart from
// "not restored".
EntryPoint<bool(int)> ShowDogRentRestore{"Възстановяване на прекратен договор"};
EntryPoint<void(int)> ShowDogRentRestores{"Покажи история на възстановяванията на договор"};
EntryPoint<void(int)> ShowRentTaxes{"Такса смет, режийни разходи и други задължения към договор"};
EntryPoint<void(int, int)> ShowDogRentProvisions{
    "Провизии за трудносъбираеми и несъбираеми вземания от местни лица"};
EntryPoint<void(int)> ShowInvDuty{"Издаване на фактура за начислено задължение"};
EntryPoint<void(int, int, int)> ShowRentDocEntry{"Въвеждане на задължение по  наемното отношение"};
EntryPoint<void(int, int)> AskRentOperationsPeriod{"Счетоводни операции по договор"};
Routine ShowRentPriceUpdate{"Промяна на наемна цена в масов режим"};
Routine ShowFinPlanUpdate{"Промяна на финансови планове в масов режим"};
Routine ShowCurrencyDogRents{"Промяна на финансови планове за договори във валута"};
Routine ShowFinPlansRecalc{"Преизчисляване на финансови планове в масов режим"};
// The header only forward-declares grid::RowModel. Taking it by const reference lets this file
// compile without its definition.
EntryPoint<void(const grid::RowModel&, const QString&)> ShowDogRentRegisterPrint{"Печат на регистъра"};
EntryPoint<void(int)> ShowDogRentFinAnalysis{"Финансов анализ на договор"};
// The obligation pickers of a rent payment row (TfrmTaxKTF, TfrmTaxKTLiF) open these.
EntryPoint<bool(QDate&, QDate&, int&)> PickDueOrPaidPeriod{"Хронологичен период"};
EntryPoint<void(int, int, const QDate&, const QDate&)> ShowTaxPayments{"Плащания"};
EntryPoint<void(int)> ShowTaxOpeningBalances{"Начални салда"};
// The edit of a contract (TfrmEdDogRentF) opens the editing of its opening balances.
EntryPoint<void(int)> ShowRentFirstSaldoEdit{"Редакция на нач. салда"};
// The desk payment under a rent contract ("Плащане по договор за наем").
EntryPoint<void(int)> ShowRentFinPlanInfo{"Данни за финансов план по договор"};
EntryPoint<void(int)> ShowRentInvProCertification{"Заверка на месечно издадени фактури"};
// This returns false when no routine is installed, the same result as nothing having been posted
// or corrected.
EntryPoint<bool(int)> ShowLixPersonal{"Неосчетоводени лихви по договора"};
// The accounting views of a contract (TfrmRPayF, TfrmIpayF, TfrmRentpayF, TfrmInvProInfoF).
EntryPoint<void(int, const QString&, const QList<QPair<QString, fb::Value>>&, const QString&, const QDate&,
                const QDate&)>
    ShowRentOperations{"Счетоводни операции по договор за наем"};
EntryPoint<void(int, const QDate&, const QDate&)> ShowInternalOperations{"Вътрешни операции по договор"};
EntryPoint<void(int, const QDate&, const QDate&)> ShowRentPayments{"Плащания "};
EntryPoint<void(int)> ShowInvProInfo{"Месечно издадени фактури"};

Routine ShowTaxFreePayment{"Плащания на финансово задължени лица"};
Routine ShowTaxFreeRegister{"Регистър - задължени лица"};
EntryPoint<void(int)> ShowInvDutyTax{"Задължение на лице чрез фактура"};
EntryPoint<void(int)> ShowTaxInvProCertification{"Заверка на издадени фактури  за задължения"};
Routine ShowTrashSettings{"Настройка за такса смет"};

Routine ShowLicPayment{"Плащания на годишни такси по издадени документи [лицензии]"};
Routine ShowLicInvoiceStorno{"Сторниране на фактура за годишни такси"};
Routine ShowLicPkoAnnulment{"Сторниране на ПКО за годишни такси"};
// ShowLicSettings and ShowLicSettingsByKind are two separate entry points that report one name,
// kLicSettings. Each needs its own routine assigned.
Routine ShowLicSettings{kLicSettings};
Routine ShowLicSettingsByKind{kLicSettings};
Routine ShowLicTransfer{"Трансфер на данни от ПП\"Тирвала\""};

// The pickers return false when no routine is installed, so the penalty item sees the same result
// as a cancelled picker. In that case personId, kindId and localPersonId keep the caller's values.
EntryPoint<bool(int&, int&, int&)> PickPenaltyPayer{kPenalties};
EntryPoint<bool(int&, int&, int&)> PickPenaltyPayerModel1{kPenalties};
// When no routine is installed, the remote picker also leaves baseText and baseIndex untouched.
EntryPoint<bool(int&, int&, int&, QString&, int&)> PickRemotePenaltyPayer{kPenalties};
EntryPoint<void(int, int, int)> ShowPenaltyPayment{kPenalties};
EntryPoint<void(int, int, int)> ShowPenaltyPaymentModel1{kPenalties};
EntryPoint<void(int, int, int, int, int, int, int, const QString&)> ShowRemotePenaltyPayment{kPenalties};
Routine ShowPenaltyInvoiceStorno{"Сторниране на фактура за глоби"};
Routine ShowPenaltyPkoAnnulment{"Сторниране на ПКО за глоби"};

// The closing and report routines take no arguments, so each needs only its menu name.
Routine ShowDayEnd{"Дневно приключване"};
Routine ShowMonthEnd{"Месечно приключване"};
Routine ShowYearEnd{"Годишно приключване"};
Routine ShowChronologicalTurnoverSheet{"Хронологична оборотна ведомост"};
Routine ShowSalesJournal{"Дневник на продажбите"};
Routine ShowBinDistribution{"Разпределение на БИН"};
Routine ShowTextPrinterReports{"Справки - ДОС"};
Routine ShowRevenueOperations{"Приходни операции - детайлно"};
Routine ShowEmployeeOperations{"Операции за служител"};
Routine ShowOperationsByTemplate{"Операции за контировка"};
Routine ShowAccountsByBin{"Разпределение на сметки към БИН"};

Routine ShowManualEntry{"Счетоводни операции"};
Routine ShowChartOfAccounts{"Сметки - дефиниране"};
// Despite its name, PickBin is a plain Routine and hands no chosen row back to the caller.
Routine PickBin{"Регистър - БИН"};
Routine ShowKindPartRegister{"Счетоводни партиди"};
Routine ShowDefContRegister{"Контировки за сметки"};
Routine ShowDocumentRegisterFilter{"Преглед на документи"};
Routine ShowPersonDocuments{"Информация за лице от регистрите"};
Routine ShowOperationListPeriod{"Хронологичен опис на операции"};
Routine ShowAccountJournalPeriod{"Дневник на сметка"};
Routine ShowGeneralLedgerPeriod{"Главна книга"};
Routine ShowSyntheticTurnoverPeriod{"Синтетична оборотна ведомост"};
Routine ShowAnalyticTurnoverPeriod{"Аналитична оборотна ведомост"};
Routine ShowAccountsState{"Състояние на сметки"};

Routine ShowFeeInvoicingEntry{"Фактуриране на такси и услуги"};
Routine ShowPkoDuplicate{"Печат на дубликат на ПКО"};
Routine ShowInvoiceRegister{"Регистър на издадени документи"};

Routine ShowCurrencyRates{"Валутни курсове за дата"};

// The foundation registers and settings also go through entry points, so an unassigned one shows
// the box like any other.
Routine ShowPersonalOptions{"Персонални настройки"};
Routine ShowGeneralSettings{"Общи изисквания за регистър - наеми"};
Routine ShowCashierSettings{"Допълнителни настройки при касови и безкасови плащания"};
Routine ShowPersonsRegister{"Регистър на лицата"};
Routine ShowEntityKinds{"Видове стопански субекти"};
Routine ShowSettlements{"Пощенски кодове за населени места"};
Routine ShowInterestRates{"Таблица с лихвени проценти"};
Routine ShowInterestCalc{"Лихвен калкулатор"};

}  // namespace modules
