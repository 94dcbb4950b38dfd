#include "cashdesk/fiscal.h"

struct FiscalDevice::Impl {};

FiscalDevice::FiscalDevice() : d(std::make_unique<Impl>()) {}
FiscalDevice::~FiscalDevice() = default;

bool FiscalDevice::receiptEnabled() const {
    return false;
}
bool FiscalDevice::duplicateEnabled() const {
    return false;
}
QString FiscalDevice::statusText() const {
    return {};
}
void FiscalDevice::PrintFiscalReceiptFile(int) {}
void FiscalDevice::PrintDuplicate() {}
