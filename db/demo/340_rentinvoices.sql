/* Demo data of the monthly invoices of rent: monthly invoices are enabled (also for contracts
   without VAT), their VAT goes from the receivables of services to the sales VAT, the kinds'
   invoices name the first bank, and the pavilion 24/2026 has a December invoice with VAT and
   one of interest waiting for certification beside its November one (310_rentpayment.sql).
   Runs after 310_rentpayment.sql. */
SET SQL DIALECT 1;

UPDATE CFG SET ISDDSINMEND = 1, ISSIMPLEINVINMEND = 1,
               DDSINMENDANSCODE = (SELECT CODE FROM ANS WHERE ANS = '411901'),
               DDSKTMENDANSCODE = (SELECT CODE FROM ANS WHERE ANS = '4532');
UPDATE VIDNA SET BANK_ID = (SELECT MIN(ID) FROM BANKS) WHERE CODE > 0;

INSERT INTO INVPRO (NY, NM, MASTERDEAL, INVNUM, INVDATE, DATE_R, CUST_ID, EGN, DNOM, BULSTAT, CUSTNAME,
                    AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, VIDDOCID, DANTYPE, OSN,
                    DOGRENT_ID, N_DOG, DATE_OK, CODENAEM, ONR, ISPAID, ISVALID, BANK_ID, ISLIXINV)
    SELECT 2026, 12, 1, '0000000902', '2026-12-31', '2026-12-31', D.CUST_ID, C.EGN, C.EGN, C.BULSTAT, C.NAME,
           150, 30, 180, 20, 150, 20, '01',
           'Дължима сума за месец 12/2026г. по ' || TRIM(D.N_DOG) || '/' || EXTRACT(DAY FROM D.DATE_OK) || '.' ||
           EXTRACT(MONTH FROM D.DATE_OK) || '.' || EXTRACT(YEAR FROM D.DATE_OK),
           D.ID, D.N_DOG, D.DATE_OK, D.CODENAEM, '00', 0, 1, (SELECT MIN(ID) FROM BANKS), 0
    FROM DOGRENT D JOIN CUSTOMERS C ON C.CUST_ID = D.CUST_ID WHERE D.N_DOG = '24/2026';
INSERT INTO INVPRO (NY, NM, MASTERDEAL, INVNUM, INVDATE, DATE_R, CUST_ID, EGN, DNOM, BULSTAT, CUSTNAME,
                    AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, VIDDOCID, DANTYPE, OSN,
                    DOGRENT_ID, N_DOG, DATE_OK, CODENAEM, ONR, ISPAID, ISVALID, BANK_ID, ISLIXINV)
    SELECT 2026, 12, 1, '0000000903', '2026-12-31', '2026-12-31', D.CUST_ID, C.EGN, C.EGN, C.BULSTAT, C.NAME,
           12.40, 0, 12.40, 0, 0, 20, '01', 'Лихва за забава по ' || TRIM(D.N_DOG),
           D.ID, D.N_DOG, D.DATE_OK, D.CODENAEM, '00', 0, 1, 0, 1
    FROM DOGRENT D JOIN CUSTOMERS C ON C.CUST_ID = D.CUST_ID WHERE D.N_DOG = '24/2026';
