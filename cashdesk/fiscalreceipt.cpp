/*
 * Builds and sends the fiscal receipt of a posted document on the MP55 route. ReadFiscalLines
 * takes the receipt lines from the document's accounting rows. BuildMp55Input turns them into the
 * bytes of the input file. SendMp55Receipt writes that file next to the batch file and starts the
 * batch through /bin/sh without waiting. Each failure on the way shows its own warning and returns
 * its own Mp55Outcome. PrintMp55Receipt joins reading and sending with the desk's global database
 * and settings.
 */
#include "cashdesk/fiscalreceipt.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"

const QString kFiscalNoLinesText = QStringLiteral(
    "Не може да се разпечата фискален бон, защото таблицата с елементите на документа е празна");

std::vector<FiscalLine> ReadFiscalLines(fb::Database& db, int orderId) {
    // The rows are read in a transaction of their own, which is committed before the lines are
    // returned.
    fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    // Rows whose debit or credit account is 4511 and rows without a positive price are left out;
    // the rest come in ID order, which is the order of the receipt's lines.
    fb::Query q(tr, QStringLiteral("Select * from Oper where order_id=:order_id and\n"
                                   "((dtSINS<>'4511' ) and (ktSINS<>'4511')) and price>0\n"
                                   "order by ID"));
    q.bind(QStringLiteral("order_id"), orderId).exec();
    std::vector<FiscalLine> lines;
    while (q.next()) {
        FiscalLine l;
        l.osn = q.value(QStringLiteral("OSN")).toString();
        l.price = q.value(QStringLiteral("PRICE")).toDouble();
        l.amount = q.value(QStringLiteral("AMOUNT")).toDouble();
        l.ddsRate = q.value(QStringLiteral("DDS_RATE")).toDouble();
        lines.push_back(l);
    }
    q.close();
    tr.commit();
    return lines;
}

// ---- MP55

namespace {

const QString kInputName = QStringLiteral("zorvan.inp");
const QString kBatchName = QStringLiteral("zorvan_.bat");
// The device's fixed field between the logical number and the line's own fields.
const QString kFixedField = QStringLiteral("______,_,__");

// Example: "/opt/dat" and "zorvan.inp" give "/opt/dat/zorvan.inp", while a folder ending in "\" or
// "/" gets no second separator.
QString inFolder(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

bool writeInput(const QString& path, const QByteArray& bytes) {
    // The old input file is removed first. So when the removal succeeds but the new file cannot be
    // opened, the batch does not find the last receipt's lines.
    QFile::remove(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = f.write(bytes) == bytes.size();
    f.close();
    // The file is closed before its error state is read, so a failure while flushing on close also
    // counts as not written.
    return written && f.error() == QFileDevice::NoError;
}

}  // namespace

Mp55Paths Mp55FilePaths(const QString& installFolder) {
    return {inFolder(installFolder, kInputName), inFolder(installFolder, kBatchName)};
}

double Mp55UnitPrice(const FiscalLine& line) {
    const double p = Round2(line.price);
    // VAT is taken from the unrounded price and rounded on its own. Example: price 8.333 at 20
    // gives VAT 1.67 and price 8.33, so the unit price is 10.00.
    if (line.ddsRate > 0)
        return Round2(Round2(line.ddsRate / 100 * line.price) + p);
    return p;
}

QByteArray BuildMp55Input(const std::vector<FiscalLine>& lines, const CashDeviceSettings& s, int textWidth) {
    const QString logical = s.cashLogicalNum.trimmed();
    QString text;
    if (!lines.empty()) {
        for (const FiscalLine& l : lines) {
            // One sale line: the trimmed logical number, the fixed field, the item text in upper
            // case cut to textWidth, the unit price with VAT, the quantity, the stand and group
            // codes, the VAT-yes or VAT-no code chosen by the rate, then two "0" fields.
            text += QStringLiteral("S,%1,%2;%3;%4;%5;%6;%7;%8;%9;")
                        .arg(logical, kFixedField, UpperCyr(l.osn).left(textWidth),
                             QString::number(Mp55UnitPrice(l), 'f', 2), QString::number(l.amount, 'f', 3),
                             s.cashStand, s.cashGroup, l.ddsRate > 0 ? s.cashDdsYes : s.cashDdsNo,
                             QStringLiteral("0")) +
                    QStringLiteral("0;\r\n");
        }
        // The closing line is written only when there are sale lines.
        text += QStringLiteral("T,%1,%2;\r\n").arg(logical, kFixedField);
    }
    QByteArray bytes = WinToDos(text);
    // The end byte is added even to empty text, so a document without lines gives a one-byte file.
    bytes.append(char(26));
    return bytes;
}

Mp55Outcome SendMp55Receipt(const std::vector<FiscalLine>& lines, const CashDeviceSettings& settings,
                            int textWidth) {
    const Mp55Paths paths = Mp55FilePaths(settings.datecsInstallFolder);
    // The file is written before the empty check, so a document without lines still replaces the
    // input file before its warning is shown.
    const bool written = writeInput(paths.input, BuildMp55Input(lines, settings, textWidth));
    if (lines.empty()) {
        ShowWarning(kFiscalNoLinesText);
        return Mp55Outcome::NoLines;
    }
    const QString notPrinted = QStringLiteral(" Фискалният бон не е отпечатан.");
    if (!written) {
        ShowWarning(QStringLiteral("Не може да се запише файлът %1.").arg(paths.input) + notPrinted);
        return Mp55Outcome::InputNotWritten;
    }
    // The maker's software may come from a system that does not mind letter case.
    const QFileInfo folder(paths.batch);
    // The batch is looked up in the folder of the configured path; a missing match or a folder is
    // BatchMissing, and the warning names the configured path.
    const QString batch = sys::findFileNoCase(folder.path(), kBatchName);
    if (!QFileInfo(batch).isFile()) {
        ShowWarning(QStringLiteral("Липсва файлът %1.").arg(paths.batch) + notPrinted);
        return Mp55Outcome::BatchMissing;
    }
    // Started hidden and left to run: the batch reads the input file from its own folder.
    QProcess p;
    p.setProgram(QStringLiteral("/bin/sh"));
    p.setArguments({batch});
    p.setWorkingDirectory(folder.path());
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    // Started only means the shell was launched; the batch's own outcome is never seen here.
    if (!p.startDetached()) {
        ShowWarning(QStringLiteral("Не може да се стартира файлът %1.").arg(batch) + notPrinted);
        return Mp55Outcome::BatchFailed;
    }
    return Mp55Outcome::Started;
}

Mp55Outcome PrintMp55Receipt(int orderId) {
    // The default text width of 15 is used here.
    return SendMp55Receipt(ReadFiscalLines(Datam->db, orderId), Datam->settings.cash);
}
