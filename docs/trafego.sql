-- The synthetic month that docs/trafego.png shows (docs/trafego.sh draws it)
-- and that the manual's traffic and year examples count: the example
-- configuration at a period of 15 minutes, four lanes in two directions,
-- 2025-02-12 to 2025-03-14, every passage consolidated and every interval
-- published. Weekdays and weekends have their own hourly profile; lane 2 is
-- silent from 08:00 to 13:00 on 2025-03-14 (the day health's "parada"), and
-- the records of Sunday 2025-03-09 are missing (the calendar's magenta day).
-- Loaded after sql/example_config.sql.
USE VKR;
UPDATE tempos SET TEMPO_AMOSTRA = 15;

-- Passages per lane and 15-minute interval, by clock hour (weekday, weekend).
CREATE TEMPORARY TABLE perfil (hora INT PRIMARY KEY, util INT, fds INT);
INSERT INTO perfil VALUES
  (0, 1, 1), (1, 1, 1), (2, 0, 1), (3, 0, 0), (4, 1, 0), (5, 2, 1), (6, 6, 2), (7, 14, 3),
  (8, 16, 4), (9, 10, 6), (10, 9, 8), (11, 9, 9), (12, 10, 9), (13, 10, 9), (14, 10, 8),
  (15, 11, 8), (16, 14, 8), (17, 18, 8), (18, 15, 7), (19, 9, 5), (20, 5, 4), (21, 3, 3),
  (22, 2, 2), (23, 1, 1);

-- k-th passage of lane l in interval i of day d; speed, length and axles vary
-- with all four, so no lane repeats one reading.
INSERT INTO passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol)
SELECT l, ROUND(dist * 36 / v), eixos, ROUND(compr * 36 / v), '',
       inicio + INTERVAL (k * 900 DIV n + l * 3) SECOND, 1
FROM (
  SELECT l.seq AS l, IF(l.seq <= 2, 300, 250) AS dist, k.seq AS k,
         55 + (d.seq * 7 + i.seq * 13 + l.seq * 5 + k.seq * 17) % 45 AS v,
         CASE WHEN (i.seq + k.seq + l.seq) % 20 = 0 THEN 1150
              WHEN (i.seq * 3 + k.seq) % 25 = 0 THEN 200
              ELSE 420 + (d.seq + i.seq + k.seq * 7) % 60 END AS compr,
         IF((i.seq + k.seq + l.seq) % 20 = 0, 3, 2) AS eixos,
         TIMESTAMP('2025-02-12') + INTERVAL d.seq DAY + INTERVAL i.seq * 15 MINUTE AS inicio,
         IF(DAYOFWEEK(DATE('2025-02-12') + INTERVAL d.seq DAY) IN (1, 7), p.fds, p.util) AS n
  FROM seq_0_to_30 d, seq_0_to_95 i, seq_1_to_4 l, seq_0_to_17 k, perfil p
  WHERE p.hora = i.seq DIV 4
) x
WHERE k < n
  AND NOT (l = 2 AND DATE(inicio) = '2025-03-14' AND inicio >= '2025-03-14 08:00:00'
           AND inicio < '2025-03-14 13:00:00');

-- One record per interval with passages, sent; none for 2025-03-09.
INSERT INTO amostras (ARQUIVO, DATAHORA, ENVIADO)
SELECT CONCAT(DATE_FORMAT(t, '%y%m%d%H%i%s'), '.txt'), t, 1
FROM (SELECT DISTINCT TIMESTAMP(DATE(DATAHORA)) + INTERVAL (HOUR(DATAHORA) * 60
             + MINUTE(DATAHORA) DIV 15 * 15) MINUTE AS t FROM passagens) s
WHERE DATE(t) <> '2025-03-09';
