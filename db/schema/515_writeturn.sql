/* The turn of the desks' write transactions: one row, updated by each write transaction
   before it changes a counter or a balance, and freed by its commit. A desk that waited for
   it meets the commit as an update conflict inside the statement that takes the turn and
   takes it there, so the desks queue on this row instead of all meeting on the counters
   and repeating their work together. */
SET SQL DIALECT 1;

CREATE TABLE WRITE_TURN (
    ID INTEGER NOT NULL,
    TAKEN INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT PK_WRITE_TURN PRIMARY KEY (ID)
);

INSERT INTO WRITE_TURN (ID) VALUES (1);
