/* The turn of the desks' write transactions: one row, locked by each in a transaction of
   its own before it writes, and freed by a rollback once its work is committed. A desk
   that waited for it then takes it without an update conflict, so the desks queue on
   this row instead of all meeting on the counters and repeating their work together. */
SET SQL DIALECT 1;

CREATE TABLE WRITE_TURN (
    ID INTEGER NOT NULL,
    TAKEN INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT PK_WRITE_TURN PRIMARY KEY (ID)
);

INSERT INTO WRITE_TURN (ID) VALUES (1);
