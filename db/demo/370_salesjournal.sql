/* The sales journal: the registered VAT person's data saved once, and the revenue and VAT
   accounts of the invoiced fees marked, so that January's journal builds with the account
   switch too. */
SET SQL DIALECT 1;

UPDATE ONR SET BULSTAT = '000471504', VIN = 'BG000471504', NAME = 'Община Примерна', KLON = '0000',
    ADDRESS = 'Пловдив пл. "Стефан Стамболов" 1', B_POST = 'Кмет', B_NAME = 'Иван Петров',
    FACEEGN = '7501010010', FACE = 'Мария Георгиева', FL_PREDS = 'A', FL_OBST = '', PHONE = '032656000',
    FACE1 = 'Мария', FACE2 = 'Иванова', FACE3 = 'Георгиева', FACEPK = '4000', FACEGRAD = 'Пловдив',
    FACEADDR1 = 'ул. "Гладстон" 5', PERIOD = '', ISSET = 1;

UPDATE ANS SET SELLREPORTEX = 1
    WHERE CODE IN (SELECT O.KTCODEANS FROM OPER O JOIN INVOICES I ON I.ORDER_ID = O.ORDER_ID);
