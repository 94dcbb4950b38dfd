/* Demo data of the remote penalty model: the budget partidas of the four bases that a fine paid
   at the desk credits ("RemotePenalty.ini", section LocalPenalty, keys fish_id .. sales_id). */
SET SQL DIALECT 1;

INSERT INTO PARTB (ID, CODEANS, ONR, NAME) VALUES (1, (SELECT CODE FROM ANS WHERE ANS = '7041'), '00', 'Глоби с фиш');
INSERT INTO PARTB (ID, CODEANS, ONR, NAME) VALUES (2, (SELECT CODE FROM ANS WHERE ANS = '7041'), '00', 'Глоби по ЗДП');
INSERT INTO PARTB (ID, CODEANS, ONR, NAME)
    VALUES (3, (SELECT CODE FROM ANS WHERE ANS = '7041'), '00', 'НП по наредби на общината');
INSERT INTO PARTB (ID, CODEANS, ONR, NAME)
    VALUES (4, (SELECT CODE FROM ANS WHERE ANS = '7041'), '00', 'НП по ЗТ и ЗЗППТ');
