/* More fees and services for the desk: a taxable one with a fast and an express
   price, a limited stock of printed forms, a fee valid for the first half of the
   year only, and one kept out of use. */

INSERT INTO DEFCONT (ONR, CODEANS, ARTICLE_ID, NAME, PART, PRICE, PRICE_HIGH, PRICE_EXPRESS,
                     DDSDEAL, HASEXPIREDDATE, FROMDATE, TODATE, HASAMOUNT, AMOUNT, PART_ID, KINDPART_ID)
    VALUES ('00', (SELECT CODE FROM ANS WHERE ANS = '7041'), 0, 'Копие на документ от архива',
            'по Наредба за местните такси', 2, 4, 8, 1, 0, '01.01.2026 08:00', '01.01.2026 08:00', 0, 0, 0, 0);
INSERT INTO DEFCONT (ONR, CODEANS, ARTICLE_ID, NAME, PART, PRICE, PRICE_HIGH, PRICE_EXPRESS,
                     DDSDEAL, HASEXPIREDDATE, FROMDATE, TODATE, HASAMOUNT, AMOUNT, PART_ID, KINDPART_ID)
    VALUES ('00', (SELECT CODE FROM ANS WHERE ANS = '7041'), 0, 'Бланка - декларация по ЗМДТ', '',
            1.5, 1.5, 1.5, 1, 0, '01.01.2026 08:00', '01.01.2026 08:00', 1, 250, 0, 0);
INSERT INTO DEFCONT (ONR, CODEANS, ARTICLE_ID, NAME, PART, PRICE, PRICE_HIGH, PRICE_EXPRESS,
                     DDSDEAL, HASEXPIREDDATE, FROMDATE, TODATE, HASAMOUNT, AMOUNT, PART_ID, KINDPART_ID)
    VALUES ('00', (SELECT CODE FROM ANS WHERE ANS = '7041'), 0, 'Такса за пазарно място (сезонна)',
            'за летния сезон', 15, 0, 0, 0, 1, '01.01.2026 00:00', '30.06.2026 23:59', 0, 0, 0, 0);
INSERT INTO DEFCONT (ONR, CODEANS, ARTICLE_ID, NAME, PART, PRICE, PRICE_HIGH, PRICE_EXPRESS,
                     DDSDEAL, HASEXPIREDDATE, FROMDATE, TODATE, HASAMOUNT, AMOUNT, PART_ID, KINDPART_ID)
    VALUES ('00', (SELECT CODE FROM ANS WHERE ANS = '7042'), 0, 'Наем на зала (отменена)', '',
            30, 0, 0, 1, 0, '01.01.2026 08:00', '01.01.2026 08:00', 0, 0, -1, 0);
