/* Demo data of the provisions and the overhead costs: the provision accounts of
   290_kelmitconfig.sql made the installation's, 4911 kept by partidas of its own
   kind; the expired garage contract 7/2024 of 300_dogrentreg.sql holds a provision
   row still without its partida (its first opening makes it), and the running
   contract 24/2026 passes on electricity, heat and water with some months due and
   paid. */
SET SQL DIALECT 1;

INSERT INTO KINDPART (NUM, NAME) VALUES ('49', 'Партиди за провизии по вземания');
UPDATE ANS SET PARTID = (SELECT ID FROM KINDPART WHERE NUM = '49'), BIN = '4900', BINPAR = '01'
 WHERE ANS = '4911' AND ONR = '00';
UPDATE CFG SET HASPROVISION = 1,
    PROV491 = (SELECT MIN(CODE) FROM ANS WHERE ANS = '4911' AND ONR = '00'),
    PROV671 = (SELECT MIN(CODE) FROM ANS WHERE ANS = '6711' AND ONR = '00'),
    PROV672 = (SELECT MIN(CODE) FROM ANS WHERE ANS = '6721' AND ONR = '00'),
    PROV1309 = (SELECT MIN(CODE) FROM ANS WHERE ANS = '1309' AND ONR = '00');

INSERT INTO PROVISIONS (DOGRENT_ID, PARTIDR, CODEANS_451, CODEANS_671, CODEANS_672, CODEANS_1309, LASTUSER)
    SELECT D.ID, 0, C.PROV491, C.PROV671, C.PROV672, C.PROV1309, 'Администратор'
      FROM DOGRENT D, CFG C WHERE D.N_DOG = '7/2024';

UPDATE DOGRENT SET ISREJ = 1 WHERE N_DOG = '24/2026';
INSERT INTO EL (DOGRENT_ID, HASDDS, M01, M02, M03, N01, N02)
    SELECT ID, 1, 84.20, 91.35, 77.10, 84.20, 50 FROM DOGRENT WHERE N_DOG = '24/2026';
INSERT INTO HEAT (DOGRENT_ID, HASDDS, M01, M02, N01)
    SELECT ID, 0, 140, 132.60, 140 FROM DOGRENT WHERE N_DOG = '24/2026';
INSERT INTO WATER (DOGRENT_ID, HASDDS, M01, M02, M03)
    SELECT ID, 0, 18.40, 21.15, 19.80 FROM DOGRENT WHERE N_DOG = '24/2026';
