/* The running number of a partida is the highest of the person's partidas of
   the same account, office and kind plus one, counted inside the opening
   transaction. Two desks that counted at the same moment would both take the
   same number: the second insert fails on this key and its transaction is
   repeated, counting again. */
SET SQL DIALECT 1;

CREATE UNIQUE INDEX UQ_PART_RUNNING ON PART (CODEANS, ONR, PAR, PARTID, CUST_ID, RID);

/* An obliged person's obligation is removed only while nothing is left on its
   partidas; the register tests it first, the removal again where it deletes. */
CREATE EXCEPTION E_TAX_HAS_BALANCE
    'Лицето има остатъци по сметките отчитащи задължението! Не мога да го премахна в този случай';
