#pragma once
// The accounting settings of licence fees: one set for all fees (cfgLic) or one per kind of
// document (CfgLicEx). The windows edit a copy; LicSettings is filled by the loaders only.

#include <QString>
#include <vector>

#include "foundation/data/datam.h"

namespace fb {
class Database;
class Transaction;
}  // namespace fb

namespace lic {

// The model of the settings: the item index of its list.
enum LicSettingsModel { kOneSet = 0, kSetPerKind = 1 };

// Why a set cannot be saved; empty when it can. Taxable supplies need a VAT-registered
// institution; a fee account and an interest account that are the same account would mix the
// two revenues, so they are refused.
QString LicSettingsRefusal(const TLicSettings& settings, bool vatRegistered);
// The set as saved: the user's percent only with the interest model that uses it.
TLicSettings Saved(TLicSettings settings);

// The row of CfgLicEx (null columns 0; a null kind −1); false when there is none.
bool LoadKindSettings(fb::Database& db, int id, TLicSettings& settings, QString* name = nullptr);
// Saves the set of a kind's row in one transaction (a kind of −1, unknown, is saved as 0).
void SaveKindSettings(fb::Database& db, int id, const TLicSettings& settings);
// Saves the model alone.
void SaveSettingsModel(fb::Database& db, int model);

// The set that applies to a fee of LicReg: the one set, or its kind's when the settings are per
// kind (all 0 with KindDoc −1 when the kind has no row).
TLicSettings LicSettingsOfFee(fb::Transaction& tr, int feeId);

// The revenue accounts a set may name: code and "name;account".
extern const char* const kLicAccountsSql;

}  // namespace lic
