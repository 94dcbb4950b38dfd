/* The accounts' history of 2026 as month ends would have written it (each month's running
   turnovers), so that the chronological turnover sheet has something to show. Runs after
   every demo posting; an account that already has its row keeps it. */
SET SQL DIALECT 1;

INSERT INTO ANSHIST (CODE, NY, ANS, NAME, HAR, DTS, KTS, D1, D2, D3, D4, D5, D6, D7, D8, D9, D10, D11, D12, K1, K2, K3, K4, K5, K6, K7, K8, K9, K10, K11, K12)
SELECT A.CODE, 2026, A.ANS, A.NAME, A.HAR, A.DTS, A.KTS,
       Y.D1, Y.D1+Y.D2, Y.D1+Y.D2+Y.D3, Y.D1+Y.D2+Y.D3+Y.D4, Y.D1+Y.D2+Y.D3+Y.D4+Y.D5, Y.D1+Y.D2+Y.D3+Y.D4+Y.D5+Y.D6, Y.D1+Y.D2+Y.D3+Y.D4+Y.D5+Y.D6+Y.D7, Y.D1+Y.D2+Y.D3+Y.D4+Y.D5+Y.D6+Y.D7+Y.D8, Y.D1+Y.D2+Y.D3+Y.D4+Y.D5+Y.D6+Y.D7+Y.D8+Y.D9, Y.D1+Y.D2+Y.D3+Y.D4+Y.D5+Y.D6+Y.D7+Y.D8+Y.D9+Y.D10, Y.D1+Y.D2+Y.D3+Y.D4+Y.D5+Y.D6+Y.D7+Y.D8+Y.D9+Y.D10+Y.D11, Y.D1+Y.D2+Y.D3+Y.D4+Y.D5+Y.D6+Y.D7+Y.D8+Y.D9+Y.D10+Y.D11+Y.D12,
       Y.K1, Y.K1+Y.K2, Y.K1+Y.K2+Y.K3, Y.K1+Y.K2+Y.K3+Y.K4, Y.K1+Y.K2+Y.K3+Y.K4+Y.K5, Y.K1+Y.K2+Y.K3+Y.K4+Y.K5+Y.K6, Y.K1+Y.K2+Y.K3+Y.K4+Y.K5+Y.K6+Y.K7, Y.K1+Y.K2+Y.K3+Y.K4+Y.K5+Y.K6+Y.K7+Y.K8, Y.K1+Y.K2+Y.K3+Y.K4+Y.K5+Y.K6+Y.K7+Y.K8+Y.K9, Y.K1+Y.K2+Y.K3+Y.K4+Y.K5+Y.K6+Y.K7+Y.K8+Y.K9+Y.K10, Y.K1+Y.K2+Y.K3+Y.K4+Y.K5+Y.K6+Y.K7+Y.K8+Y.K9+Y.K10+Y.K11, Y.K1+Y.K2+Y.K3+Y.K4+Y.K5+Y.K6+Y.K7+Y.K8+Y.K9+Y.K10+Y.K11+Y.K12
  FROM ANS A JOIN ANSY Y ON Y.CODEANS = A.CODE AND Y.NY = 2026
 WHERE NOT EXISTS (SELECT 1 FROM ANSHIST H WHERE H.CODE = A.CODE AND H.NY = 2026);
