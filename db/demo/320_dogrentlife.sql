/* Demo data of the annexes: the history of terms of the summer garden 31/2025 of
   260_finplan.sql, whose rent its annex of 1 March 2026 raised. Runs after 260_finplan.sql. */
SET SQL DIALECT 1;

INSERT INTO ANEKSI (DOGRENT_ID, RID, N_DOG, DATE_OK, DATE_DO, DATE_ANEKS, RENT, ISDDS, ISREJ, ISOLIX, REQ_IN, REQ_DATE)
    VALUES ((SELECT MIN(ID) FROM DOGRENT WHERE N_DOG = '31/2025'), 0, '31/2025', '2025-06-01', '2026-10-31',
            '2025-06-01', 215.10, 0, 0, 0, '94-00-31', '20.02.2026');
INSERT INTO ANEKSI (DOGRENT_ID, RID, N_DOG, DATE_OK, DATE_DO, DATE_ANEKS, RENT, ISDDS, ISREJ, ISOLIX, REQ_IN, REQ_DATE)
    VALUES ((SELECT MIN(ID) FROM DOGRENT WHERE N_DOG = '31/2025'), 1, '31/2025', '2025-06-01', '2026-10-31',
            '2026-03-01', 234.70, 0, 0, 0, '94-00-31', '20.02.2026');
