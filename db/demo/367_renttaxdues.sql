/* The dues of the household-waste fee of contract 7/2026 by the quarters' due dates of its kind,
   so that the contract's obligations show them; the fee can be invoiced ahead from the register
   of rent relations' obligations window. Runs after 360_obligations.sql. */
SET SQL DIALECT 1;

UPDATE TAXES SET D1 = 0, D2 = 0, D3 = 24, D4 = 0, D5 = 0, D6 = 24, D7 = 0, D8 = 0, D9 = 24, D10 = 0, D11 = 0,
                 D12 = 24
    WHERE REGTYPE = 1 AND DOG_ID = (SELECT ID FROM DOGRENT WHERE N_DOG = '7/2026');
