#pragma once
// The entry points of the persons windows. The register, the representatives and the merge
// open one another; each of them includes this header, never another window's, so that the
// windows can change apart.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "platform/fb/value.h"

// ---------------------------------------------------------------- the register (frmklif.h)

// The register as a picker: the id of the person double-clicked, 0 when closed otherwise.
int PickPerson();
// The register from the main menu: the client number and name of the person
// double-clicked, both empty when closed otherwise.
void ShowPersonsRegister(QString& custNum, QString& name);
// The person form for a document form that did not find a typed identifier (person id 0:
// a new person). 0 when the form was closed with a successful save, 1 otherwise. The
// BULSTAT text the callers pass beside the identifier does not fill the form.
int ShowAddPerson(int personId, const QString& identifier, const QString& bulstatText = QString());
// The person form for the register: a saved new person's id, otherwise -1 (an edit
// saved gives the person's id).
int EditPerson(int personId);
// The extra-data dialog over TCust.
void ShowPersonExtraData();
// Whether nothing refers to the person (contracts, invoices, monthly invoices, licence
// fees, documents, partidas, obligations).
bool IsPersonDeletable(int personId);
// The contracts and other financial relations of a person with their balances.
void ShowPersonAccounts(int personId);

// ---------------------------------------------------------------- representatives and search (frmoregf.h)

// The representatives window of a firm; the heading ("Фирма: " + name) tops it.
void ShowRepresentatives(int personId, const QString& heading);
// The representative form; representative id 0 enters a new one. True when saved.
bool ShowAddRepresentative(int personId, int representativeId);
// The search dialog: the id of the person double-clicked, 0 when closed otherwise.
int PickPersonBySearch();

// ---------------------------------------------------------------- the merge (frmfixcustf.h)

// The persons the search found, every column of Customers: the candidates of the merge.
struct TFoundPersons {
    QStringList fields;
    std::vector<QVariantList> rows;
};
extern TFoundPersons mtCust;

// The correction window over the rows of mtCust (the caller has tested the rights).
void ShowMergePersons();

using TStatementParams = QList<QPair<QString, fb::Value>>;
// The payer's documents: the statement selects rows of Norders (every column); the
// heading tops the grid and its printout.
void ShowPayerOperations(const QString& statement, const QString& heading,
                         const TStatementParams& params = {});
