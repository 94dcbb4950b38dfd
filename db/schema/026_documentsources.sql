/* The rows of other tables a document took with it: an invoice it paid, a document it
   reversed (TAKE 1), or gave back: the invoice whose payment it took back (TAKE -1). Written
   in the posting's own transaction by the action that took the row, after that action decided
   by the row's state under its lock. No row stands taken by more than one live document (the
   sum of its TAKE is at most 1, and not below 0 once taken), which the check of the books
   tests; removed with the document. Documents posted before it have none. */
SET SQL DIALECT 1;

CREATE TABLE DOCUMENT_SOURCE (
    ORDER_ID INTEGER NOT NULL,
    SOURCE_TABLE VARCHAR(31) NOT NULL,
    SOURCE_ID INTEGER NOT NULL,
    TAKE SMALLINT DEFAULT 1 NOT NULL,
    CONSTRAINT PK_DOCUMENT_SOURCE PRIMARY KEY (ORDER_ID, SOURCE_TABLE, SOURCE_ID),
    CONSTRAINT FK_DOCUMENT_SOURCE_NORDERS FOREIGN KEY (ORDER_ID) REFERENCES NORDERS (ORDER_ID) ON DELETE CASCADE
);

CREATE INDEX IX_DOCUMENT_SOURCE_ROW ON DOCUMENT_SOURCE (SOURCE_TABLE, SOURCE_ID);
