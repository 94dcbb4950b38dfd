#pragma once
// Small routines shared by every module: money rounding and formatting, the amount
// in words, check digits of the personal and company numbers, date tests, padding,
// code-page conversion, Enter-as-Tab on forms, starting other programs.
// The program always uses "." as decimal separator and dd.MM.yyyy for dates.

#include <QByteArray>
#include <QChar>
#include <QString>

class QKeyEvent;
class QProcess;
class QWidget;

// Rounds money to two decimals, halves away from zero.
double Round2(double x);
// An amount as text with two decimals, no grouping ("1234.50", "-0.50").
QString FormatSum(double x);
// A value with two decimals, right-aligned to at least four characters (" 0.50").
QString FloatStr42(double x);
// Reads an amount typed by the user; 0 (and *ok false) when it is not a number.
double TextToFloat(const QString& text, bool* ok = nullptr);
// The amount in Bulgarian words for printed documents ("двадесет и един лв. и 50").
QString SumInWords(double x);
// A duration for progress messages; the seconds left after hours and minutes stay in the argument.
void SecondsToText(int& seconds, QString& text);

// Gregorian leap year.
bool IsLeapYear(int year);
// Days of a month of a year (0 for a month outside 1..12).
int MonthDays(int year, int month);
// Days of a month ignoring leap years; month 0 counts as December.
int MonthDaysFixed(int month);
// Whether a text has the shape of a dd.mm.yyyy date.
bool IsDateText(const QString& text);

// The text filled with blanks on the right, cut to the width.
QString PadRight(const QString& text, int width);
// The text filled with blanks on the left, cut to the width.
QString PadLeft(const QString& text, int width);
// The text centred with blanks, cut to the width.
QString PadCenter(const QString& text, int width);
// A run of copies of one character.
QString RepeatChar(QChar c, int count);

// Windows-1251 bytes converted to the Bulgarian MIK code page (files for DOS programs and devices).
QByteArray WinToDos(const QByteArray& win1251);
// A text in the Bulgarian MIK code page.
QByteArray WinToDos(const QString& text);
// Latin and Cyrillic small letters of Windows-1251 bytes made capitals.
QByteArray UpperCyr(const QByteArray& win1251);
// Latin a..z and Cyrillic а..я made capitals; every other character is kept.
QString UpperCyr(const QString& text);

// Whether a text is a valid Bulgarian personal number (EGN).
bool CheckEGN(const QString& text);
// Whether a text is a valid company register number (BULSTAT, 9 or 13 digits).
bool CheckBulstat(const QString& text);

// Key handling of dialogs: Enter moves to the next control like Tab, except in
// multi-line editors; on a focused push or tool button it presses the button.
// True when the key was used (the caller must not pass it on).
bool EnterAsTab(QWidget* form, QKeyEvent* key);
// Makes Enter act as Tab (and press a focused button) in a form for as long as the form lives.
void InstallEnterAsTab(QWidget* form);
// Closes the open list of the form's focused combo box, keeping the highlighted choice.
void CloseActiveDropDown(QWidget* form);

// Runs a command line and blocks until it ends; the exit code (0 when the wait failed).
// Throws std::runtime_error when the program cannot be started.
int RunAndWait(const QString& commandLine);
// Runs a command line and waits while the program's windows keep repainting;
// the exit code, -1 when it cannot be started. The show mode has no effect here.
int RunAndWaitPumping(const QString& commandLine, int showMode);
// Waits for a started process to end, meanwhile letting windows repaint but leaving user input queued.
void WaitPainting(QProcess& process);
