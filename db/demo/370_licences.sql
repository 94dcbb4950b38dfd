/* Licence fees: the installation serves them, with one set of accounts and a set per kind of
   document of the licences program (demo/licences.fdb, made by run.sh). */
UPDATE CFG SET HASLIC = 1;
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '7048', '', '7048', 'Приходи от такси по лицензии и разрешения', 0, 0, -1, 0);
INSERT INTO ANSY (CODEANS, NY, ONR, SINS, SUBANS)
    SELECT CODE, 2026, ONR, SINS, SUBANS FROM ANS WHERE ANS = '7048';
UPDATE CFGLIC SET ACCBYLIC = (SELECT CODE FROM ANS WHERE ANS = '7048'),
                  ACCBYLIX = (SELECT CODE FROM ANS WHERE ANS = '7043'), MULTIPLE_LIC_ACC = 0;
INSERT INTO CFGLICEX (ID, KINDDOC, NAME, ACCBYLIC, ACCBYLIX)
    VALUES (1, 1, 'Разрешение за търговия на открито', (SELECT CODE FROM ANS WHERE ANS = '7048'),
            (SELECT CODE FROM ANS WHERE ANS = '7043'));
INSERT INTO CFGLICEX (ID, KINDDOC, NAME) VALUES (2, 2, 'Категоризация на заведение');
INSERT INTO CFGLICEX (ID, KINDDOC, NAME) VALUES (3, 3, 'Разрешение за таксиметров превоз');
