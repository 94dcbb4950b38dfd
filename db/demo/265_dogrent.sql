/* Demo data of the conclusion of contracts: the demo kinds print their contracts
   from DogRent.rtf, and the summer garden of 260_finplan.sql carries its
   insurance policy. Runs after 260_finplan.sql. */
SET SQL DIALECT 1;

UPDATE VIDNA SET NDEF = 'DogRent.rtf' WHERE CODE > 0 AND (NDEF IS NULL OR NDEF = '');

INSERT INTO INSRENT (DOGRENT_ID, INSNUM, INSSUMA, INSTODATE, INSINST)
    VALUES ((SELECT MIN(ID) FROM DOGRENT WHERE N_DOG = '31/2025'), '1205/12.05.2025', 15000, '2026-10-31',
            'ЗАД "Армеец"');
