#pragma once
// The administration program's data module on a test desk: a program folder with
// "Selvaro.ini" pointing at a fresh database with a configuration row (the desk fixture,
// without the desk's data module), and admin::TDatam started there.

#include <QString>
#include <memory>

#include "administration/admindatam.h"
#include "foundation/base/application.h"
#include "foundation/base/ulog.h"
#include "platform/sys/system.h"
#include "tests/support/deskfixture.h"

namespace admintest {

class AdminFixture {
  public:
    explicit AdminFixture(bool connect = true) : desk_(deskOptions()) {
        if (connect)
            this->connect();
    }
    ~AdminFixture() {
        datam_.reset();
        sys::setProgramFolder(QString());
        ResetAppTerminated();
        SetLogFileName(QString());
    }
    AdminFixture(const AdminFixture&) = delete;
    AdminFixture& operator=(const AdminFixture&) = delete;

    // Starts the data module in the desk's folder (when not started at construction).
    void connect() {
        sys::setProgramFolder(desk_.folder);
        ResetAppTerminated();
        datam_ = std::make_unique<admin::TDatam>();
    }
    admin::TDatam& datam() { return *datam_; }
    testsupport::DeskFixture& desk() { return desk_; }
    const QString& folder() const { return desk_.folder; }
    const QString& dbPath() const { return desk_.dbPath; }

    void exec(const QString& sql, testsupport::Params params = {}) { desk_.exec(sql, params); }
    fb::Value scalar(const QString& sql, testsupport::Params params = {}) {
        return desk_.scalar(sql, params);
    }

  private:
    static testsupport::DeskFixture::Options deskOptions() {
        testsupport::DeskFixture::Options o;
        o.connect = false;
        return o;
    }
    testsupport::DeskFixture desk_;
    std::unique_ptr<admin::TDatam> datam_;
};

}  // namespace admintest
