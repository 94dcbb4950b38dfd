/* Demo data of the restores of a contract: the studio's contract was once ended by
   mistake in 2024 and restored a week later, before it ran out at the end of 2025.
   Runs after 240_rentobjects.sql. */
SET SQL DIALECT 1;

INSERT INTO DOGRENTRESTORED (DOGRENT_ID, N_DOG, DATE_OK, DATE_DO, DATE_ZAK, ENDOSN, RESTOREDDATE, RESTOREDOSN,
                             RESTOREDUSERNAME)
    VALUES ((SELECT MIN(ID) FROM DOGRENT WHERE N_DOG = '11/2023'), '11/2023', '2023-03-01', '2025-12-31',
            '2024-06-30', 'Неплатени наеми за три месеца', '2024-07-05 10:15:00',
            'Наемателят плати дълга си с платежно нареждане от 03.07.2024', 'Мария Иванова');
