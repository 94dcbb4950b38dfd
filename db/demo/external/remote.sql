/* The demo remote accounting database of the remote penalty model: the budget partidas each base
   debits and the account each base credits ("RemotePenalty.ini", section Rpenalty). */
INSERT INTO ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID)
    VALUES (1, '00', '7000', '', '7000', 'Глоби и санкции по бюджета', 1, 0, 1);
INSERT INTO ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID)
    VALUES (2, '00', '7041', '', '7041', 'Приходи от глоби, събрани от офисите', 0, 0, -1);
SET GENERATOR GEN_ANS_CODE TO 2;
INSERT INTO ANSY (CODEANS, NY, ONR, SINS, SUBANS) SELECT CODE, 2026, ONR, SINS, SUBANS FROM ANS;

INSERT INTO PARTB (ID, CODEANS, ONR, NAME) VALUES (11, 1, '00', 'Глоби с фиш');
INSERT INTO PARTB (ID, CODEANS, ONR, NAME) VALUES (12, 1, '00', 'Глоби по ЗДП');
INSERT INTO PARTB (ID, CODEANS, ONR, NAME) VALUES (13, 1, '00', 'НП по наредби на общината');
INSERT INTO PARTB (ID, CODEANS, ONR, NAME) VALUES (14, 1, '00', 'НП по ЗТ и ЗЗППТ');
