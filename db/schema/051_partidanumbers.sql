/* The running number of a partida is the highest of the person's partidas of
   the same account, office and kind plus one, counted inside the opening
   transaction. Two desks that counted at the same moment would both take the
   same number: the second insert fails on this key and its transaction is
   repeated, counting again. The person's number (CUSTNUM, the person id
   filled with zeros) is part of the key as it is of the partida's text; a row
   without a person or a running number (no partida of a person) has no key. */
SET SQL DIALECT 1;

CREATE UNIQUE INDEX UQ_PART_RUNNING ON PART COMPUTED BY
    (CODEANS || '|' || ONR || '|' || PAR || '|' || PARTID || '|' || CUST_ID || '|' || CUSTNUM || '|' || RID);

/* An obliged person's obligation is removed only while nothing is left on its
   partidas; the register tests it first, the removal again where it deletes. */
CREATE EXCEPTION E_TAX_HAS_BALANCE
    'Лицето има остатъци по сметките отчитащи задължението! Не мога да го премахна в този случай';
