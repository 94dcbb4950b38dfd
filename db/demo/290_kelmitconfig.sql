/* Demo data of the administration program's configuration: two remote offices, the
   accounts of the provisions for doubtful receivables, and two kinds of fines with their
   penalty databases (a desk that has none reports the connection as failed). */
SET SQL DIALECT 1;

INSERT INTO RML (ID, NAME) VALUES ('01', 'Район "Северен"');
INSERT INTO RML (ID, NAME) VALUES ('02', 'Район "Тракия"');

INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '1309', '', '1309', 'Изменения в нетните активи от други събития', 2, 0, -1, 0);
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '4911', '', '4911', 'Провизии за вземания от местни лица', 2, 0, -1, 0);
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '6711', '', '6711', 'Разходи за провизии за несъбираеми вземания', 1, 0, -1, 0);
INSERT INTO ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN)
    VALUES ('00', '6721', '', '6721', 'Сторнирани провизии за несъбираеми вземания', 0, 0, -1, 0);
INSERT INTO ANSY (CODEANS, NY, ONR, SINS, SUBANS)
    SELECT CODE, 2026, ONR, SINS, SUBANS FROM ANS WHERE ANS IN ('1309', '4911', '6711', '6721');

INSERT INTO PENALTYKIND (ID, NAME, ISENABLED, ISDDSDEAL, ISOLIX, HASLIXDDSDEAL, ACC_R7, ACC_L7,
                         DBPATH, DBUSERNAME, DBUSERPASS)
    VALUES (20, 'Глоби по наказателни постановления', 1, 0, 1, 0,
            (SELECT CODE FROM ANS WHERE ANS = '7041'), (SELECT CODE FROM ANS WHERE ANS = '7043'),
            'localhost:/var/lib/penalty/np.fdb', 'SYSDBA', 'masterkey');
INSERT INTO PENALTYKIND (ID, NAME, ISENABLED, ISDDSDEAL, ISOLIX, HASLIXDDSDEAL, ACC_R7, ACC_L7,
                         DBPATH, DBUSERNAME, DBUSERPASS)
    VALUES (21, 'Глоби с фиш', 0, 0, 0, 0, (SELECT CODE FROM ANS WHERE ANS = '7041'), 0,
            'localhost:/var/lib/penalty/fish.fdb', 'SYSDBA', 'masterkey');
