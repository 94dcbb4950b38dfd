/* Demo data of fee invoicing: a cashier who may issue fee invoices, and catalogue
   items that show the stock and the notes of a row. The accounts for cash (5011),
   bank (5031), sales VAT (4532) and fees (7041) and the invoice number range come
   with 100_base.sql. Log in as KASA with the password kasa. */
SET SQL DIALECT 1;

INSERT INTO EMPL (ONR, NAME, ACCESSLV, PASSCODE, PASSW, SHORTUNAME, MENUACCESS,
                  CANDELETE, CANMODIFY, CANRESTORE, CANDODTDOC)
    VALUES ('00', 'Касиер Мария Иванова', (SELECT MIN(CODE) FROM ACCESSLV WHERE NAME = 'Касиер'), 0,
            'kasa', 'KASA', (SELECT MENUID FROM MENUS WHERE NAME = 'Фактуриране на такси и услуги'),
            0, 0, 0, 0);

/* A limited item: only as many as are left can be sold. */
INSERT INTO DEFCONT (ONR, CODEANS, ARTICLE_ID, NAME, PART, PRICE, PRICE_HIGH, PRICE_EXPRESS,
                     DDSDEAL, HASEXPIREDDATE, FROMDATE, TODATE, HASAMOUNT, AMOUNT, PART_ID, KINDPART_ID)
    VALUES ('00', (SELECT CODE FROM ANS WHERE ANS = '7041'), 0, 'Годишен стикер за паркиране',
            'Зона "Синя"', 30, 30, 30, 1, 0, '01.01.2026', '31.12.2026', 1, 25, 0, 0);
/* An item whose notes go with each row into the ledger. */
INSERT INTO DEFCONT (ONR, CODEANS, ARTICLE_ID, NAME, PART, PRICE, PRICE_HIGH, PRICE_EXPRESS,
                     DDSDEAL, HASEXPIREDDATE, FROMDATE, TODATE, HASAMOUNT, AMOUNT, PART_ID, KINDPART_ID)
    VALUES ('00', (SELECT CODE FROM ANS WHERE ANS = '7041'), 0, 'Заверка на документ',
            'Съгласно Наредба за местните такси', 3, 6, 10, 0, 0, '01.01.2026', '31.12.2026', 0, 0, 0, 0);
