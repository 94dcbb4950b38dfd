/* The day end: the one row that a running day end holds locked in a transaction
   open for the whole run, so that a second desk is told at once that the day is
   being closed elsewhere. A killed run lets go of it with its attachment. */
SET SQL DIALECT 1;

CREATE TABLE LOCKDAY (
    ID SMALLINT DEFAULT 1 NOT NULL,
    CONSTRAINT PK_LOCKDAY PRIMARY KEY (ID),
    CONSTRAINT CK_LOCKDAY_SINGLE_ROW CHECK (ID = 1)
);

INSERT INTO LOCKDAY (ID) VALUES (1);
