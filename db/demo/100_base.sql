/* Demo data: a small municipality with its configuration, an administrator and an
   accountant, a chart of accounts of a municipal budget with partidas, BIN rows, a few
   fees and services, banks and legal bases, settlements and streets, persons and
   firms with representatives, a kind of rent relation and an object to let.
   Run after the schema:
       zvmkdb --demo db demo.fdb (after this file, the other files of db/demo in name order)
   Log in as ADMIN with the password admin (every right), or as SCHET with the
   password schet (an accountant: a part of the menu, may not delete). */
SET SQL DIALECT 1;

/* ---- Settlements -------------------------------------------------------- */

INSERT INTO EK_OBL (OLDREGIONCODE, NAME) VALUES ('16', 'Пловдив');
INSERT INTO EK_OBST (OBSTINA, NAME) VALUES ('PDV22', 'Пловдив');
INSERT INTO EK_KMET (KMETSTVO, NAME) VALUES ('PDV22-00', 'Пловдив');
INSERT INTO EK_ATTE (EKATTE, T_V_M, NAME, PKOD, OLDREGIONCODE, OBSTINA, KMETSTVO)
    VALUES ('56784', 'гр.', 'Пловдив', '4000', '16', 'PDV22', 'PDV22-00');
INSERT INTO EK_ATTE (EKATTE, T_V_M, NAME, PKOD, OLDREGIONCODE, OBSTINA, KMETSTVO)
    VALUES ('10416', 'с.', 'Брестник', '4152', '16', 'PDV22', 'PDV22-00');
INSERT INTO EK_RAION (RAION, NAME) VALUES ('5678401', 'Централен');
INSERT INTO EK_RAION (RAION, NAME) VALUES ('5678402', 'Северен');
INSERT INTO EK_RAION (RAION, NAME) VALUES ('5678403', 'Южен');
INSERT INTO EK_RAION (RAION, NAME) VALUES ('5678404', 'Тракия');

/* Neighbouring municipalities and a settlement of another region. */
INSERT INTO EK_OBST (OBSTINA, NAME) VALUES ('PDV01', 'Асеновград');
INSERT INTO EK_OBST (OBSTINA, NAME) VALUES ('PDV26', 'Родопи');
INSERT INTO EK_KMET (KMETSTVO, NAME) VALUES ('PDV01-00', 'Асеновград');
INSERT INTO EK_KMET (KMETSTVO, NAME) VALUES ('PDV26-17', 'Марково');
INSERT INTO EK_ATTE (EKATTE, T_V_M, NAME, PKOD, OLDREGIONCODE, OBSTINA, KMETSTVO)
    VALUES ('00702', 'гр.', 'Асеновград', '4230', '16', 'PDV01', 'PDV01-00');
INSERT INTO EK_ATTE (EKATTE, T_V_M, NAME, PKOD, OLDREGIONCODE, OBSTINA, KMETSTVO)
    VALUES ('47086', 'с.', 'Марково', '4108', '16', 'PDV26', 'PDV26-17');
INSERT INTO EK_ATTE (EKATTE, T_V_M, NAME, PKOD, OLDREGIONCODE, OBSTINA, KMETSTVO)
    VALUES ('40467', 'гр.', 'Куклен', '4101', '16', 'PDV26', NULL);
INSERT INTO EK_OBL (OLDREGIONCODE, NAME) VALUES ('22', 'София');
INSERT INTO EK_OBST (OBSTINA, NAME) VALUES ('SOF46', 'Столична');
INSERT INTO EK_ATTE (EKATTE, T_V_M, NAME, PKOD, OLDREGIONCODE, OBSTINA, KMETSTVO)
    VALUES ('68134', 'гр.', 'София', '1000', '22', 'SOF46', NULL);

/* ---- Configuration ------------------------------------------------------ */

INSERT INTO CFG (INSTITUTION, DEPARTNAME, REGIONCODE, NASMECODE, RAION, ADDRESS, TEL, BOSS, MOL,
                 DNOM, BULSTAT, PKOD, ISDDS, DDSRATE, NYEAR, OWNERSTATE, REMOTELOCATIONID,
                 HASDDSBYLIX, HASLIC, HASRENT, HASRKO, HASDEBTORS,
                 BANKACC, BANKCODE, BANKNAME, BANKBRANCH, BANKBIN,
                 INVFROMNUM, INVTONUM, PROTFROMNUM, PROTTONUM, INVFORMCHAR)
    VALUES ('Община Примерна', 'Дирекция "Местни приходи"', '16', '56784', '5678401',
            'пл. "Стефан Стамболов" 1', '032 656 000', 'Иван Петров', 'Мария Георгиева',
            'BG000471504', '000471504', '4000', 1, 20, 2026, 0, '00',
            0, 0, 1, 1, 1,
            'BG80BNBG96611020345678', 'BNBGBGSD', 'Българска народна банка', 'Пловдив', '7000',
            1, 999999, 1, 999999, '');

/* ---- Administrator ------------------------------------------------------ */

INSERT INTO EMPL (ID, ONR, NAME, ACCESSLV, PASSCODE, PASSW, SHORTUNAME, MENUACCESS,
                  CANDELETE, CANMODIFY, CANRESTORE, CANDODTDOC)
    VALUES (1, '00', 'Администратор на системата', 1, 0, 'admin', 'ADMIN', '', 1, 1, 1, 1);
ALTER SEQUENCE GEN_EMPL_ID RESTART WITH 1;

/* Every grantable menu item. */
UPDATE EMPL SET MENUACCESS = (SELECT LIST(TRIM(MENUID), '') FROM MENUS) WHERE ID = 1;

INSERT INTO ACCESSLV (NAME) VALUES ('Касиер');
INSERT INTO ACCESSLV (NAME) VALUES ('Счетоводител');

/* An accountant: the accounting registers and the reports, no desk operations, no
   nomenclatures, settings or administration; may change data but not delete or restore it. */
INSERT INTO EMPL (ONR, NAME, ACCESSLV, PASSCODE, PASSW, SHORTUNAME, MENUACCESS,
                  CANDELETE, CANMODIFY, CANRESTORE, CANDODTDOC)
    VALUES ('00', 'Петя Николова', (SELECT CODE FROM ACCESSLV WHERE NAME = 'Счетоводител'), 0, 'schet', 'SCHET',
            'wxmnopqrstuvk', 0, 1, 0, 0);

/* ---- Chart of accounts -------------------------------------------------- */

INSERT INTO KINDPART (NUM, NAME) VALUES ('01', 'Партиди по договори за наем');
INSERT INTO KINDPART (NUM, NAME) VALUES ('02', 'Партиди за лихви по договори за наем');
INSERT INTO KINDPART (NUM, NAME) VALUES ('03', 'Партиди на клиенти за услуги');

INSERT INTO BINES (BIN, PARBIN, NAME, PAR) VALUES ('4404010000', '40', 'Наеми на общинско имущество', '2405');
INSERT INTO BINES (BIN, PARBIN, NAME, PAR) VALUES ('4400130100', '13', 'Данък върху недвижимите имоти', '1301');
INSERT INTO BINES (BIN, PARBIN, NAME, PAR) VALUES ('4400130300', '13', 'Данък върху превозните средства', '1303');
INSERT INTO BINES (BIN, PARBIN, NAME, PAR) VALUES ('4400270400', '27', 'Такса за битови отпадъци', '2704');
INSERT INTO BINES (BIN, PARBIN, NAME, PAR) VALUES ('4400270700', '27', 'Такси за технически услуги', '2707');

INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '5011', '', '5011', 'Каса в левове', 1, 0, -1, 0);
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '5031', '', '5031', 'Разплащателна сметка в левове', 1, 0, -1, 0);
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN, SELLREPORTEX)
    VALUES ('00', '4532', '', '4532', 'Начислен ДДС за продажбите', 0, 0, -1, 0, 1);
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '7041', '', '7041', 'Приходи от общински такси', 0, 0, -1, 0);
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN, BIN, BINPAR)
    VALUES ('00', '7042', '', '7042', 'Приходи от наеми', 0, 0, -1, 0, '4404010000', '40');
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '7043', '', '7043', 'Приходи от лихви', 0, 0, -1, 0);
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '4111', '01', '411101', 'Вземания по договори за наем', 2, 1,
            (SELECT ID FROM KINDPART WHERE NUM = '01'), 1);
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '4111', '02', '411102', 'Вземания за лихви по договори за наем', 2, 1,
            (SELECT ID FROM KINDPART WHERE NUM = '02'), 1);

/* VAT accounts that the general settings offer for the monthly closes: an active one and
   an active-passive one (the list takes accounts 45.. of both characters). */
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '4538', '', '4538', 'Начислен, но невнесен ДДС', 1, 0, -1, 0);
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '4539', '', '4539', 'ДДС за внасяне и за възстановяване', 2, 0, -1, 0);
/* Receivables kept by partidas that the clerks open themselves. */
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN, BIN, BINPAR)
    VALUES ('00', '4119', '01', '411901', 'Вземания от клиенти за услуги', 1, 1,
            (SELECT ID FROM KINDPART WHERE NUM = '03'), 0, '4400270700', '27');

/* The accounts in the financial year. */
INSERT INTO ANSY (CODEANS, NY, ONR, SINS, SUBANS) SELECT CODE, 2026, ONR, SINS, SUBANS FROM ANS;

/* ---- Fees and services -------------------------------------------------- */

INSERT INTO DEFCONT (ONR, CODEANS, ARTICLE_ID, NAME, PART, PRICE, PRICE_HIGH, PRICE_EXPRESS,
                     DDSDEAL, HASEXPIREDDATE, FROMDATE, TODATE, HASAMOUNT, AMOUNT, PART_ID, KINDPART_ID)
    VALUES ('00', (SELECT CODE FROM ANS WHERE ANS = '7041'), 0, 'Удостоверение за данъчна оценка', '',
            5, 10, 15, 0, 0, '01.01.2026', '31.12.2026', 0, 0, 0, 0);
INSERT INTO DEFCONT (ONR, CODEANS, ARTICLE_ID, NAME, PART, PRICE, PRICE_HIGH, PRICE_EXPRESS,
                     DDSDEAL, HASEXPIREDDATE, FROMDATE, TODATE, HASAMOUNT, AMOUNT, PART_ID, KINDPART_ID)
    VALUES ('00', (SELECT CODE FROM ANS WHERE ANS = '7041'), 0, 'Скица на поземлен имот', '',
            20, 40, 60, 0, 0, '01.01.2026', '31.12.2026', 0, 0, 0, 0);
INSERT INTO DEFCONT (ONR, CODEANS, ARTICLE_ID, NAME, PART, PRICE, PRICE_HIGH, PRICE_EXPRESS,
                     DDSDEAL, HASEXPIREDDATE, FROMDATE, TODATE, HASAMOUNT, AMOUNT, PART_ID, KINDPART_ID)
    VALUES ('00', (SELECT CODE FROM ANS WHERE ANS = '7041'), 0, 'Ползване на зала (на час)', '',
            50, 50, 50, 1, 0, '01.01.2026', '31.12.2026', 0, 0, 0, 0);

/* ---- Reference data ----------------------------------------------------- */

INSERT INTO T_RVID (ID, F_INI, NAME) VALUES (1, 'ЕООД', 'Еднолично дружество с ограничена отг.');
INSERT INTO T_RVID (ID, F_INI, NAME) VALUES (2, 'ООД', 'Дружество с ограничена отговорност');
INSERT INTO T_RVID (ID, F_INI, NAME) VALUES (3, 'ЕТ', 'Едноличен търговец');

INSERT INTO BANKS (BANK, ADDR, BIC, IBAN, PAYCODE)
    VALUES ('Българска народна банка', 'Пловдив', 'BNBGBGSD', 'BG80BNBG96611020345678', '');
INSERT INTO BANKS (BANK, ADDR, BIC, IBAN, PAYCODE)
    VALUES ('Банка ДСК', 'Пловдив, ул. "Княз Александър I" 42', 'STSABGSF', 'BG18STSA93000021212121', '442100');
INSERT INTO BANKS (BANK, ADDR, BIC, IBAN, PAYCODE)
    VALUES ('Обединена българска банка', 'Пловдив, бул. "Марица" 2', 'UBBSBGSF', 'BG27UBBS80021087654321',
            '442500');
INSERT INTO BANKS (BANK, ADDR, BIC, IBAN, PAYCODE)
    VALUES ('Общинска банка', 'Пловдив, пл. "Централен" 1', 'SOMBBGSF', 'BG44SOMB91303112345678', '443400');

INSERT INTO APPLYOSN (OSN) VALUES ('чл. 45 от ЗДДС');
INSERT INTO APPLYOSN (OSN) VALUES ('чл. 113, ал. 9 от ЗДДС');
INSERT INTO APPLYOSN (OSN) VALUES ('чл. 86, ал. 3 от ЗДДС');
INSERT INTO APPLYOSN (OSN) VALUES ('чл. 50 от ЗДДС');

INSERT INTO LHV (DNA, DKA, OLP, NL, NL2) VALUES ('01.01.2026', '31.12.2026', 2, 10, 10);

/* Every month of the financial year open (the configuration's year made the row). */
UPDATE OR INSERT INTO MEND (NY) VALUES (2026) MATCHING (NY);

/* ---- Persons ------------------------------------------------------------ */

INSERT INTO CUSTOMERS (ONR, CUSTTYPE, EGN, BULSTAT, NAME, REGIONCODE, NASMECODE, ADDR, RVID, CUSTNUM)
    VALUES ('00', 0, '7501020018', '', 'ГЕОРГИ ИВАНОВ ДИМИТРОВ', '16', '56784', 'ул. "Иван Вазов" 12', 0, '');
INSERT INTO CUSTOMERS (ONR, CUSTTYPE, EGN, BULSTAT, VATN, NAME, REGIONCODE, NASMECODE, ADDR, MOL, RVID, CUSTNUM)
    VALUES ('00', 1, '', '115012340', 'BG115012340', 'ТРАКИЯ ТРЕЙД', '16', '56784',
            'бул. "Марица" 45', 'ПЕТЪР КОЛЕВ', 1, '');
INSERT INTO OREG (CUST_ID, EGN, NAME, NASMENAME, ADDR, PHONE, PVID, ONR)
    VALUES ((SELECT CUST_ID FROM CUSTOMERS WHERE BULSTAT = '115012340'), '6805120035', 'ПЕТЪР КОЛЕВ',
            'Пловдив', 'бул. "Марица" 45', '0888 123 456', 1, '00');

INSERT INTO CUSTOMERS (ONR, CUSTTYPE, EGN, BULSTAT, NAME, REGIONCODE, NASMECODE, ADDR, PHONE, RVID, CUSTNUM)
    VALUES ('00', 0, '8203150048', '', 'МАРИЯ СТОЯНОВА ПЕТРОВА', '16', '00702', 'ул. "Отец Паисий" 3',
            '0887 555 010', 0, '');
INSERT INTO CUSTOMERS (ONR, CUSTTYPE, EGN, BULSTAT, NAME, REGIONCODE, NASMECODE, ADDR, RVID, CUSTNUM)
    VALUES ('00', 0, '5811300878', '', 'ДИМИТЪР НИКОЛОВ АНГЕЛОВ', '16', '47086', 'ул. "Първа" 8', 0, '');
INSERT INTO CUSTOMERS (ONR, CUSTTYPE, EGN, BULSTAT, NAME, REGIONCODE, NASMECODE, ADDR, PASP, RVID, CUSTNUM)
    VALUES ('00', 3, '9101012259', '', 'ANNA MUELLER', '22', '68134', 'бул. "Витоша" 15', 'C01X00T47', 0, '');
INSERT INTO CUSTOMERS (ONR, CUSTTYPE, EGN, BULSTAT, VATN, NAME, REGIONCODE, NASMECODE, ADDR, MOL, RVID, CUSTNUM)
    VALUES ('00', 1, '', '161001235', 'BG161001235', 'РОДОПИ СТРОЙ', '16', '00702',
            'ул. "Васил Левски" 21', 'СТОЯН АНГЕЛОВ', 2, '');
INSERT INTO CUSTOMERS (ONR, CUSTTYPE, EGN, BULSTAT, NAME, REGIONCODE, NASMECODE, ADDR, MOL, RVID, CUSTNUM)
    VALUES ('00', 1, '', '201234563', 'ИВАН ГЕОРГИЕВ - ИГ', '16', '56784', 'ул. "Иван Вазов" 40',
            'ИВАН ГЕОРГИЕВ', 3, '');
INSERT INTO OREG (CUST_ID, EGN, NAME, NASMENAME, ADDR, PHONE, PVID, ONR)
    VALUES ((SELECT CUST_ID FROM CUSTOMERS WHERE BULSTAT = '161001235'), '6907221136', 'СТОЯН АНГЕЛОВ',
            'Асеновград', 'ул. "Васил Левски" 21', '0899 200 300', 1, '00');
INSERT INTO OREG (CUST_ID, EGN, NAME, NASMENAME, ADDR, PHONE, PVID, ONR)
    VALUES ((SELECT CUST_ID FROM CUSTOMERS WHERE BULSTAT = '161001235'), '7706061526', 'НАДЯ КИРОВА',
            'Пловдив', 'ул. "Гладстон" 5', '0899 200 301', 2, '00');
INSERT INTO OREG (CUST_ID, EGN, NAME, NASMENAME, ADDR, PHONE, PVID, ONR)
    VALUES ((SELECT CUST_ID FROM CUSTOMERS WHERE BULSTAT = '201234563'), '8509093310', 'ГЕОРГИ ИВАНОВ',
            'Пловдив', 'ул. "Иван Вазов" 40', '0878 101 202', 2, '00');

/* ---- Partidas ------------------------------------------------------------ */

/* Two clients of services and a firm, each with a partida of its own; the number is the
   person's id padded to six digits, the kind's number goes into PAR. */
INSERT INTO PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID)
    SELECT 1, A.CODE, '00', '03', A.PARTID, LPAD(CAST(C.CUST_ID AS VARCHAR(10)), 6, '0'), 1, '01', 'Услуги - ' || C.NAME, C.CUST_ID
    FROM ANS A, CUSTOMERS C WHERE A.ANS = '411901' AND C.EGN = '7501020018';
INSERT INTO PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID)
    SELECT 2, A.CODE, '00', '03', A.PARTID, LPAD(CAST(C.CUST_ID AS VARCHAR(10)), 6, '0'), 1, '01', 'Услуги - ' || C.NAME, C.CUST_ID
    FROM ANS A, CUSTOMERS C WHERE A.ANS = '411901' AND C.EGN = '8203150048';
INSERT INTO PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID)
    SELECT 3, A.CODE, '00', '03', A.PARTID, LPAD(CAST(C.CUST_ID AS VARCHAR(10)), 6, '0'), 1, '01', 'Услуги - ' || C.NAME, C.CUST_ID
    FROM ANS A, CUSTOMERS C WHERE A.ANS = '411901' AND C.BULSTAT = '161001235';
INSERT INTO PARTY (PART_ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NAME, NUM, CUST_ID, BIN, BINPAR)
    SELECT P.ID, P.CODEANS, P.ONR, P.PAR, P.PARTID, P.CUSTNUM, P.RID, P.NAME, P.NUM, P.CUST_ID, '4400270700', '27'
    FROM PART P;
UPDATE UNIQ_ID SET PART_ID = (SELECT MAX(ID) FROM PART);

/* ---- Rent ---------------------------------------------------------------- */

INSERT INTO STREETS (PREFIX, STREETNAME, STREETALLNAME) VALUES ('ул.', 'Главна', 'ул. Главна');
INSERT INTO STREETS (PREFIX, STREETNAME, STREETALLNAME) VALUES ('ул.', 'ОТЕЦ ПАИСИЙ', 'ул. "ОТЕЦ ПАИСИЙ"');
INSERT INTO STREETS (PREFIX, STREETNAME, STREETALLNAME) VALUES ('бул.', 'РУСКИ', 'бул. "РУСКИ"');
INSERT INTO STREETS (PREFIX, STREETNAME, STREETALLNAME) VALUES ('ул.', 'ГЛАДСТОН', 'ул. "ГЛАДСТОН"');
INSERT INTO STREETS (PREFIX, STREETNAME, STREETALLNAME) VALUES ('ул.', 'ЦАР БОРИС III', 'ул. "ЦАР БОРИС III"');
INSERT INTO KINDESTATE (NAME) VALUES ('Търговски обект');
INSERT INTO MOBJMAININUSE (NAME) VALUES ('Търговия');

INSERT INTO MOBJ (ID, OBJ_N, NAME, CODEREGION, CODENASME, RAION, CODEULI, ADDR, KINDESTATE, OBJ_VID,
                  KINDOBJINUSE, OBJZONE, OBJ_M2, OBJ_TM2, ISBUSY, ONR)
    VALUES (1, '1', 'Магазин на ул. Главна', '16', '56784', '5678401',
            (SELECT MIN(ID) FROM STREETS), '№ 7', (SELECT MAX(ID) FROM KINDESTATE),
            (SELECT MAX(ID) FROM MOBJMAININUSE), 0, 0, '45', '40', 0, '00');

INSERT INTO VIDNA (CODE, NAME, KINDRENT, AR, PR, HASL, AL, PL, AR7, AL7, KINDINTEREST, INTERESTPERYEAR,
                   NR, NDEF, ADEF, HASUSERRIGHTS, ENABLEDUSERS, BANK_ID)
    VALUES (1, 'Наем на нежилищни имоти', 0,
            (SELECT CODE FROM ANS WHERE ANS = '411101'), (SELECT ID FROM KINDPART WHERE NUM = '01'), 1,
            (SELECT CODE FROM ANS WHERE ANS = '411102'), (SELECT ID FROM KINDPART WHERE NUM = '02'),
            (SELECT CODE FROM ANS WHERE ANS = '7042'), (SELECT CODE FROM ANS WHERE ANS = '7043'),
            0, 0, 0, '', '', 0, '0', 0);
