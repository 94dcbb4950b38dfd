/* Licence fees: the fees taken over from the licences program's database and
   their accounting settings. */
SET SQL DIALECT 1;

/* One fee of a licence document for a year. NS = NK - SUMATOPAY and
   NLS = NLK - SUMALIX; a negative balance is still owed. Fees may be deleted
   while documents still point at them (OPER.KTPARTY_ID, NORDERS.REGID), so
   nothing references this table by a foreign key. */
CREATE TABLE LICREG (
    ID INTEGER NOT NULL,
    DUTIES_ID INTEGER,
    DOCID INTEGER,
    NY INTEGER,
    KINDDOC INTEGER,
    KINDDOCNAME VARCHAR(100),
    CUSTLIC_ID INTEGER,
    CUST_ID INTEGER,
    SUMATOPAY DOUBLE PRECISION DEFAULT 0,
    PAYABLETODATE DATE,
    LASTOLIXDATE DATE,
    SUMALIX DOUBLE PRECISION DEFAULT 0 NOT NULL,
    DOCNUM VARCHAR(15),
    /* the document date as the licences program gives it */
    DOCDATE VARCHAR(10),
    NK DOUBLE PRECISION DEFAULT 0 NOT NULL,
    NS DOUBLE PRECISION DEFAULT 0 NOT NULL,
    NLK DOUBLE PRECISION DEFAULT 0 NOT NULL,
    NLS DOUBLE PRECISION DEFAULT 0 NOT NULL,
    CONSTRAINT PK_LICREG PRIMARY KEY (ID),
    /* The transfer looks a fee up by these four and never takes it twice. */
    CONSTRAINT UQ_LICREG_FEE UNIQUE (DOCID, NY, CUSTLIC_ID, KINDDOC)
);
CREATE GENERATOR GEN_LICREG_ID;
CREATE INDEX IX_LICREG_CUST ON LICREG (CUST_ID);

/* Accounting settings of licence fees, one row; updated without a WHERE. */
CREATE TABLE CFGLIC (
    ID SMALLINT DEFAULT 1 NOT NULL,
    ACCBYLIC INTEGER DEFAULT 0,
    ACCBYLIX INTEGER DEFAULT 0,
    HASLICDDS INTEGER DEFAULT 0,
    HASLIXDDS INTEGER DEFAULT 0,
    LIXMETHOD INTEGER DEFAULT 0,
    LIXUSRPR DOUBLE PRECISION DEFAULT 0,
    MULTIPLE_LIC_ACC INTEGER DEFAULT 0,
    CONSTRAINT PK_CFGLIC PRIMARY KEY (ID),
    CONSTRAINT CK_CFGLIC_SINGLE_ROW CHECK (ID = 1)
);

/* The same settings per kind of licence document; the rows come with the
   installation, one per kind the licences program issues. */
CREATE TABLE CFGLICEX (
    ID INTEGER NOT NULL,
    KINDDOC INTEGER,
    NAME VARCHAR(100),
    ACCBYLIC INTEGER DEFAULT 0,
    ACCBYLIX INTEGER DEFAULT 0,
    HASLICDDS INTEGER DEFAULT 0,
    HASLIXDDS INTEGER DEFAULT 0,
    LIXMETHOD INTEGER DEFAULT 0,
    LIXUSRPR DOUBLE PRECISION DEFAULT 0,
    CONSTRAINT PK_CFGLICEX PRIMARY KEY (ID)
);
CREATE INDEX IX_CFGLICEX_KIND ON CFGLICEX (KINDDOC);

SET TERM ^ ;

CREATE TRIGGER BI_LICREG FOR LICREG ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_LICREG_ID, 1);
END^

SET TERM ; ^

/* Without the row the settings could not be saved and licence payments would
   be refused. */
INSERT INTO CFGLIC (ID) VALUES (1);

/* Held (updated, never committed) by the running transfer of fees from the licences
   database for as long as it runs: a second transfer meets the held row and is told one runs;
   a transfer that dies lets go of it with its connection. */
CREATE TABLE LICTRANSFER_LOCK (
    ID SMALLINT NOT NULL,
    CONSTRAINT PK_LICTRANSFER_LOCK PRIMARY KEY (ID)
);
INSERT INTO LICTRANSFER_LOCK (ID) VALUES (1);
