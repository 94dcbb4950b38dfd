/* Monthly invoices of rent: each contract's transaction of the creation looks up the valid
   invoice of the close document it bills, once per contract of a run. */
SET SQL DIALECT 1;

CREATE INDEX IX_INVPRO_CLOSE ON INVPRO (ORDER_ID_M);
