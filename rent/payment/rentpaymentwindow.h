#pragma once
// "Плащане по договор за наем": the cashier's desk for one rent contract.

void ShowRentPayment(int contractId);
