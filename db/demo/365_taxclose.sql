/* Demo data of the monthly close of contract obligations: the household-waste
   fee of the contract 7/2026 falls due in twelve equal parts, so the close of
   any month of 2026 ("Месечно приключване на допълнителни финансови
   задължения по договори") has a due to show and to post. */
SET SQL DIALECT 1;

UPDATE TAXES SET D1 = 8, D2 = 8, D3 = 8, D4 = 8, D5 = 8, D6 = 8, D7 = 8, D8 = 8, D9 = 8, D10 = 8, D11 = 8,
                 D12 = 8
    WHERE REGTYPE = 1 AND DOG_ID = (SELECT MIN(ID) FROM DOGRENT WHERE N_DOG = '7/2026');
