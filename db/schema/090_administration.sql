/* Administration: positions, the list of grantable main-menu items and the
   employees list of the administration program. The employees themselves
   (EMPL) live with the foundation. */
SET SQL DIALECT 1;

/* Positions; CODE 1 is the administrator. */
CREATE TABLE ACCESSLV (
    CODE INTEGER NOT NULL,
    NAME VARCHAR(50),
    CONSTRAINT PK_ACCESSLV PRIMARY KEY (CODE)
);
CREATE GENERATOR GEN_ACCESSLV_CODE;

/* Main-menu items that can be granted: MENUID is the item's component name,
   which is its access code in EMPL.MENUACCESS; ID is the order of the list. */
CREATE TABLE MENUS (
    ID INTEGER NOT NULL,
    MENUID VARCHAR(20),
    NAME VARCHAR(100),
    CONSTRAINT PK_MENUS PRIMARY KEY (ID)
);

/* Employees with the name of their position; employees whose position is
   gone are still listed. */
CREATE VIEW SHOWEMPL (
    RID, RNAME, RACCESSLVNAME, RPASSCODE, RCANDELETE, RCANMODIFY, RCANRESTORE, RCANDODTDOC,
    RSHORTUNAME, RONR)
AS SELECT
    E.ID, E.NAME, A.NAME, E.PASSCODE, E.CANDELETE, E.CANMODIFY, E.CANRESTORE, E.CANDODTDOC,
    E.SHORTUNAME, E.ONR
FROM EMPL E
LEFT JOIN ACCESSLV A ON A.CODE = E.ACCESSLV;

SET TERM ^ ;

CREATE TRIGGER BI_ACCESSLV FOR ACCESSLV ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.CODE IS NULL) THEN NEW.CODE = GEN_ID(GEN_ACCESSLV_CODE, 1);
END^

SET TERM ; ^

/* The desk program treats position 1 as the administrator. */
INSERT INTO ACCESSLV (CODE, NAME) VALUES (1, 'Администратор');
ALTER SEQUENCE GEN_ACCESSLV_CODE RESTART WITH 1;

/* The gated items of the desk program's main menu, in menu order, with their
   captions. */
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (1, 'a', 'Фактуриране на такси и услуги');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (2, 'N9', 'Касови ордери');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (3, 'b', 'Счетоводни операции');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (4, 'c', 'Плащания по договорни отношения  и тротоарни права');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (5, 'd', 'Сторниране на плащания по договорни отношения');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (6, 'e', 'Плащания на финансово задължени лица');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (7, 'y1', 'Плащания на годишни такси по издадени документи [лицензии]');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (8, 'y2', 'Сторниране на  платени годишни такси по издадени документи');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (9, 'y3', 'Трансфер на данни от ПП"Тирвала"');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (10, 'y4', 'Глоби и санкции [НП, глоби с фиш и др.]');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (11, 'y5', 'Сторниране на платени глоби [НП, глоби с фиш и др.]');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (12, 'f', 'Дневно приключване');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (13, 'y6', 'Месечно приключване');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (14, 'g', 'Годишно приключване');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (15, 'h', 'Регистър за наемни отношения и приравнени към тях');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (16, 'l', 'Регистър - задължени лица');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (17, 'm', 'Преглед на документи');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (18, 'n', 'Състояние на  сметки');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (19, 'o', 'Хронологичен опис на операции');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (20, 'p', 'Дневник на сметка');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (21, 'q', 'Главна книга');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (22, 'r', 'Оборотна ведомост');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (23, 's', 'Информация за лице от регистрите');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (24, 't', 'Регистър на издадени документи');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (25, 'u', 'Дневник на продажбите');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (26, 'v', 'Други справки');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (27, 'w', 'Сметки - дефиниране');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (28, 'x', 'Контировки за сметки');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (29, 'y7', 'Разпределение на сметки към БИН');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (30, 'i', 'Администратор');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (31, 'y', 'Номенклатури, Настройки...');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (32, 'z', 'Таблица с лихвени проценти');
INSERT INTO MENUS (ID, MENUID, NAME) VALUES (33, 'k', 'Калкулатори');
