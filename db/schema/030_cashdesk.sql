/* Cash desk: the kinds of tax documents and the register of issued invoices,
   credit notes and protocols. */
SET SQL DIALECT 1;

/* Kinds of tax documents with their tax type code. TYPE_ID 7 marks the kinds
   the fee invoice offers. */
CREATE TABLE VIDDOC (
    ID INTEGER NOT NULL,
    NAME VARCHAR(60),
    TYPE_ID INTEGER DEFAULT 0,
    DANCODE CHAR(2),
    CONSTRAINT PK_VIDDOC PRIMARY KEY (ID)
);

/* Register of issued tax documents (the amount columns are spelled AMOUNT_
   here, unlike NORDERS). OSN and DOCOSN take "Анулирана " followed by 80
   characters of a kind's name. OLDINV_ID/NEWINV_ID are 0 when there is no link;
   links may point to rows deleted since, so they carry no foreign key. */
CREATE TABLE INVOICES (
    ID INTEGER NOT NULL,
    ONR CHAR(2),
    ORDER_ID INTEGER,
    NY INTEGER,
    NM INTEGER,
    MASTERDEAL SMALLINT,
    VIDDOCID INTEGER,
    DANTYPE CHAR(2),
    INVNUM CHAR(10),
    INVDATE DATE,
    REGNUM VARCHAR(15),
    DATE_R DATE,
    EGN CHAR(10),
    SUPPID INTEGER DEFAULT 0,
    SUPPNAME VARCHAR(100),
    DNOM CHAR(15),
    BULSTAT CHAR(15),
    VATN VARCHAR(15),
    CUST_ID INTEGER,
    AMOUNT_ITEMS DOUBLE PRECISION DEFAULT 0,
    AMOUNT_DDS DOUBLE PRECISION DEFAULT 0,
    AMOUNT_TOTAL DOUBLE PRECISION DEFAULT 0,
    AMOUNT_DDS_BASE DOUBLE PRECISION DEFAULT 0,
    DDSRATE DOUBLE PRECISION DEFAULT 0,
    OSN VARCHAR(100),
    DOCOSN VARCHAR(100),
    ISVALID SMALLINT,
    ISPAID SMALLINT,
    ISSENT SMALLINT DEFAULT 0,
    KINDPAYMENT INTEGER,
    OLDINVNUM CHAR(10),
    OLDINVDATE DATE,
    OLDINV_ID INTEGER DEFAULT 0,
    NEWINVNUM CHAR(10),
    NEWINVDATE DATE,
    NEWINV_ID INTEGER DEFAULT 0,
    MODIFYLEVEL INTEGER DEFAULT 0 NOT NULL,
    CRC INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT PK_INVOICES PRIMARY KEY (ID)
);
CREATE GENERATOR GEN_INVOICES_ID;
/* A credit note is found again by its number and date right after its insert. */
CREATE INDEX IX_INVOICES_NUMBER ON INVOICES (INVNUM, INVDATE);
CREATE INDEX IX_INVOICES_ORDER ON INVOICES (ORDER_ID);
CREATE INDEX IX_INVOICES_CUST ON INVOICES (CUST_ID);
CREATE INDEX IX_INVOICES_SUPPID ON INVOICES (SUPPID);

SET TERM ^ ;

CREATE TRIGGER BI_INVOICES FOR INVOICES ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_INVOICES_ID, 1);
END^

SET TERM ; ^

/* Kinds the programs read by id: 20 invoice, 22 credit note, 23 protocol; the
   obligations of obliged persons use 4 (and 1 when taxable) and annul them with
   7 and 10; the sales journal also offers 21 and 24 to 27. */
INSERT INTO VIDDOC (ID, NAME, TYPE_ID, DANCODE) VALUES (1, 'Фактура по облагаемо задължение', 0, '04');
INSERT INTO VIDDOC (ID, NAME, TYPE_ID, DANCODE) VALUES (4, 'Фактура по задължение', 0, '01');
INSERT INTO VIDDOC (ID, NAME, TYPE_ID, DANCODE) VALUES (7, 'Анулиране на фактура по задължение', 0, '01');
INSERT INTO VIDDOC (ID, NAME, TYPE_ID, DANCODE) VALUES (10, 'Анулиране на фактура по облагаемо задължение', 0, '04');
INSERT INTO VIDDOC (ID, NAME, TYPE_ID, DANCODE) VALUES (20, 'Фактура', 7, '01');
INSERT INTO VIDDOC (ID, NAME, TYPE_ID, DANCODE) VALUES (21, 'Дебитно известие', 0, '02');
INSERT INTO VIDDOC (ID, NAME, TYPE_ID, DANCODE) VALUES (22, 'Кредитно известие', 0, '03');
INSERT INTO VIDDOC (ID, NAME, TYPE_ID, DANCODE) VALUES (23, 'Протокол', 0, '09');
INSERT INTO VIDDOC (ID, NAME, TYPE_ID, DANCODE) VALUES (24, 'Фактура - касова отчетност', 0, '11');
INSERT INTO VIDDOC (ID, NAME, TYPE_ID, DANCODE) VALUES (25, 'Дебитно известие - касова отчетност', 0, '12');
INSERT INTO VIDDOC (ID, NAME, TYPE_ID, DANCODE) VALUES (26, 'Кредитно известие - касова отчетност', 0, '13');
INSERT INTO VIDDOC (ID, NAME, TYPE_ID, DANCODE) VALUES (27, 'Отчет за извършените продажби', 0, '81');
