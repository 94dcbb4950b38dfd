#pragma once
// A desk for tests: a program folder with "Selvaro.ini" pointing at a fresh database
// that has a configuration row, and the data module connected to it.

#include <QString>
#include <initializer_list>
#include <memory>
#include <utility>

#include "platform/fb/value.h"

class TDatam;

namespace testsupport {

using Params = std::initializer_list<std::pair<QString, fb::Value>>;

class DeskFixture {
  public:
    struct Options {
        int year = 2026;
        QString onr = QStringLiteral("00");
        QString invFormChar;
        double ddsRate = 20;
        bool connect = true;  // create the data module
        // A database made elsewhere, by its connection string (a server's, for a test that kills
        // a desk working on it): the settings file points there instead of at a fresh file.
        QString database;
    };
    DeskFixture();
    explicit DeskFixture(const Options& options);
    ~DeskFixture();
    DeskFixture(const DeskFixture&) = delete;
    DeskFixture& operator=(const DeskFixture&) = delete;

    TDatam& datam() { return *datam_; }
    // Creates the data module (when not created at construction).
    void connect();
    // Lets the database go (the data module ended), so that a server may open the file.
    void disconnect();

    // Runs one statement in a transaction of its own on a separate attachment.
    void exec(const QString& sql, Params params = {});
    fb::Value scalar(const QString& sql, Params params = {});

    QString folder;
    QString dbPath;

  private:
    std::unique_ptr<TDatam> datam_;
};

}  // namespace testsupport
