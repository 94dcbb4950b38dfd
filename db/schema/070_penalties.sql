/* Penalties: the kinds of fines and sanctions, each naming its penalty
   database. The person's ids in those databases are columns C20..C24 of
   CUSTOMERS; the budget partidas of the remote model are PARTB. */
SET SQL DIALECT 1;

/* ID is entered by the administrator; the desk uses kinds above 19. Kinds are
   deleted without looking at documents, so nothing references them. */
CREATE TABLE PENALTYKIND (
    ID INTEGER NOT NULL,
    NAME VARCHAR(70),
    ISENABLED INTEGER DEFAULT 0,
    ISDDSDEAL INTEGER DEFAULT 0,
    ISOLIX INTEGER DEFAULT 0,
    HASLIXDDSDEAL INTEGER DEFAULT 0,
    ACC_R7 INTEGER DEFAULT 0,
    ACC_L7 INTEGER DEFAULT 0,
    DBPATH VARCHAR(200),
    DBUSERNAME VARCHAR(50),
    DBUSERPASS VARCHAR(50),
    INTREZ INTEGER,
    CHARREZ VARCHAR(50),
    CONSTRAINT PK_PENALTYKIND PRIMARY KEY (ID)
);
