/* Demo data of the letters to tenants: the installation counts every notification letter on its
   contract (Dogrent.Mail_num), so that a letters run of the monthly close shows in the counts of
   the register of rent relations. Runs after 100_base.sql. */
SET SQL DIALECT 1;

UPDATE CFG SET ISMAIL_NUM = 1;
