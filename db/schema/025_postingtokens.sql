/* The identity a desk gives a document before its first attempt to post it. It is written
   in the posting's own transaction, so a desk that lost its connection at the commit looks
   it up to learn whether the document was written, and a second press of the same document
   finds it instead of posting it again. Documents posted before it existed have none. */
SET SQL DIALECT 1;

CREATE TABLE POSTING_TOKEN (
    TOKEN VARCHAR(40) NOT NULL,
    ORDER_ID INTEGER,
    CONSTRAINT PK_POSTING_TOKEN PRIMARY KEY (TOKEN),
    CONSTRAINT FK_POSTING_TOKEN_NORDERS FOREIGN KEY (ORDER_ID) REFERENCES NORDERS (ORDER_ID) ON DELETE CASCADE
);
