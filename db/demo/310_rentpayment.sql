/* Demo data of the desk payment under a rent contract: the flower pavilion's contract
   24/2026 (240_rentobjects.sql) gets its rent and interest partidas, accrued interest
   waiting to be posted, an additional obligation with its partida and an unpaid monthly
   invoice; the summer garden 31/2025 (260_finplan.sql) gets its rent partida. The partidas
   start without a balance: the books hold no document that would explain one. The automatic household-waste fee credits its own revenue account.
   Runs after 265_dogrent.sql. */
SET SQL DIALECT 1;

INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN, BIN, BINPAR)
    VALUES ('00', '7044', '', '7044', 'Приходи от такса битови отпадъци', 0, 0, -1, 0, '4400270400', '27');
INSERT INTO ANSY (CODEANS, NY, ONR, SINS, SUBANS)
    SELECT CODE, 2026, ONR, SINS, SUBANS FROM ANS WHERE ANS = '7044';
UPDATE CFG SET HASTRASHAUTO = 1, TRASHAUTOPROMIL = 5,
               CODEANSTRASHACC = (SELECT CODE FROM ANS WHERE ANS = '7044');

/* The partidas: rent and interest of the pavilion, rent of the summer garden, and the
   pavilion's overheads on the receivables of services. */
INSERT INTO PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID)
    SELECT U.PART_ID + 1, A.CODE, '00', '01', A.PARTID, LPAD(CAST(D.CUST_ID AS VARCHAR(10)), 6, '0'), 1, '01',
           'Наем по договор 24/2026', D.CUST_ID
    FROM UNIQ_ID U, ANS A, DOGRENT D WHERE A.ANS = '411101' AND D.N_DOG = '24/2026';
INSERT INTO PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID)
    SELECT U.PART_ID + 2, A.CODE, '00', '02', A.PARTID, LPAD(CAST(D.CUST_ID AS VARCHAR(10)), 6, '0'), 1, '01',
           'Лихви по договор 24/2026', D.CUST_ID
    FROM UNIQ_ID U, ANS A, DOGRENT D WHERE A.ANS = '411102' AND D.N_DOG = '24/2026';
INSERT INTO PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID)
    SELECT U.PART_ID + 3, A.CODE, '00', '01', A.PARTID, LPAD(CAST(D.CUST_ID AS VARCHAR(10)), 6, '0'), 1, '01',
           'Наем по договор 31/2025', D.CUST_ID
    FROM UNIQ_ID U, ANS A, DOGRENT D WHERE A.ANS = '411101' AND D.N_DOG = '31/2025';
INSERT INTO PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID)
    SELECT U.PART_ID + 4, A.CODE, '00', '03', A.PARTID, LPAD(CAST(D.CUST_ID AS VARCHAR(10)), 6, '0'), 1, '01',
           'Режийни по договор 24/2026', D.CUST_ID
    FROM UNIQ_ID U, ANS A, DOGRENT D WHERE A.ANS = '411901' AND D.N_DOG = '24/2026';
INSERT INTO PARTY (PART_ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NAME, NUM, CUST_ID, BIN, BINPAR)
    SELECT P.ID, P.CODEANS, P.ONR, P.PAR, P.PARTID, P.CUSTNUM, P.RID, P.NAME, P.NUM, P.CUST_ID, '4404010000', '40'
    FROM PART P, UNIQ_ID U WHERE P.ID > U.PART_ID;

/* The contracts' accounts and partidas, as a conclusion would have written them. */
UPDATE DOGRENT D SET
    CODEANSR = (SELECT CODE FROM ANS WHERE ANS = '411101'),
    PARTIDR = (SELECT PART_ID + 1 FROM UNIQ_ID),
    CODE_GR = (SELECT CODE FROM ANS WHERE ANS = '7042'),
    ISOLIX = 1,
    CODEANSL = (SELECT CODE FROM ANS WHERE ANS = '411102'),
    PARTIDL = (SELECT PART_ID + 2 FROM UNIQ_ID),
    CODE_GL = (SELECT CODE FROM ANS WHERE ANS = '7043')
    WHERE D.N_DOG = '24/2026';
UPDATE DOGRENT D SET
    CODEANSR = (SELECT CODE FROM ANS WHERE ANS = '411101'),
    PARTIDR = (SELECT PART_ID + 3 FROM UNIQ_ID),
    CODE_GR = (SELECT CODE FROM ANS WHERE ANS = '7042')
    WHERE D.N_DOG = '31/2025';

/* Interest accrued on the pavilion's rent, not yet posted. */
INSERT INTO LDOGRENT (PART_ID, LIXVA, LASTOLIX)
    SELECT PART_ID + 1, 4.85, '2026-11-30' FROM UNIQ_ID;

/* The pavilion's overheads: an additional obligation with its partida. */
INSERT INTO VIDTAX (CODE, NAME, AR, PR, AR7, HASL, HASDDS, REGTYPE)
    VALUES (31, 'Режийни разноски', (SELECT CODE FROM ANS WHERE ANS = '411901'),
            (SELECT ID FROM KINDPART WHERE NUM = '03'), (SELECT CODE FROM ANS WHERE ANS = '7041'), 0, 0, 1);
INSERT INTO TAXES (DOG_ID, CUST_ID, VIDTAX, REGTYPE, ONR, ISVALID, CODEANSR, PARTIDR, CODE_GR, D11, D12)
    SELECT D.ID, D.CUST_ID, 31, 1, '00', 1, (SELECT CODE FROM ANS WHERE ANS = '411901'),
           U.PART_ID + 4, (SELECT CODE FROM ANS WHERE ANS = '7041'), 18, 18
    FROM DOGRENT D, UNIQ_ID U WHERE D.N_DOG = '24/2026';

/* The pavilion's November invoice, issued after the monthly close and not paid. */
INSERT INTO INVPRO (NY, NM, MASTERDEAL, INVNUM, INVDATE, DATE_R, CUST_ID, BULSTAT, CUSTNAME, AMAUNT_ITEMS,
                    VIDDOCID, DOGRENT_ID, ISPAID, ISVALID, ISFREETAX, VIDTAX)
    SELECT 2026, 11, 0, '0000000901', '2026-11-30', '2026-11-30', D.CUST_ID, C.BULSTAT, C.NAME, 150, 20,
           D.ID, 0, 1, 0, 0
    FROM DOGRENT D JOIN CUSTOMERS C ON C.CUST_ID = D.CUST_ID WHERE D.N_DOG = '24/2026';

UPDATE UNIQ_ID SET PART_ID = PART_ID + 4;
