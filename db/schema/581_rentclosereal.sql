/* The journal of the monthly closes: one row per contract (kind 'R') or obligation
   (kind 'T') posted for a close month, written in the document's own transaction. A run
   broken off midway is run again over the same month and skips what the journal holds,
   so no contract is accrued twice. A document taken out of the books takes its row with it. */
SET SQL DIALECT 1;

CREATE TABLE MCLOSEDONE (
    CLOSEKIND CHAR(1) NOT NULL,
    NY INTEGER NOT NULL,
    NM SMALLINT NOT NULL,
    REC_ID INTEGER NOT NULL,
    ORDER_ID INTEGER NOT NULL,
    CONSTRAINT PK_MCLOSEDONE PRIMARY KEY (CLOSEKIND, NY, NM, REC_ID),
    CONSTRAINT CK_MCLOSEDONE_KIND CHECK (CLOSEKIND IN ('R', 'T')),
    CONSTRAINT CK_MCLOSEDONE_MONTH CHECK (NM BETWEEN 1 AND 12),
    CONSTRAINT FK_MCLOSEDONE_ORDER FOREIGN KEY (ORDER_ID) REFERENCES NORDERS (ORDER_ID) ON DELETE CASCADE
);
