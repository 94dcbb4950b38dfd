// Placeholder until the payment window is built.
#include "rent/payment/rentpaymentwindow.h"

void ShowRentPayment(int) {}
