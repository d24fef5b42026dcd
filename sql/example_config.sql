-- An example configuration of database VKR: a four-lane counter with axle
-- sensors, cameras on lanes 1 and 3 and a 5-minute period. It replaces the
-- whole configuration. Copy it, put in the counter's own values, then load it:
--   mariadb -uroot -p < example_config.sql
-- The schema (vkr_schema.sql) must be loaded first. viduzevazVKR reads the
-- configuration when it starts: restart it afterwards
-- (systemctl restart viduzevazVKR).
USE VKR;
START TRANSACTION;
DELETE FROM configs;
DELETE FROM rede;
DELETE FROM tempos;
DELETE FROM faixas;
DELETE FROM categorias;
DELETE FROM IPcam;

-- One row, ID 1. NR_PISTAS: lanes in use, 1 to 8. piezo: 1 when axle sensors
-- are present (the categories then use their axle masks). campres: 1 when IP
-- cameras are installed (the picture lists are queued), 0 when not. Then the
-- speed correction per speed band, in percent: below 40 km/h, 40-60, 60-80,
-- 80-100, 100-120, 120-140, 140 and above.
INSERT INTO configs (ID, NR_PISTAS, piezo, campres, fator_me40, fator_40_60, fator_60_80,
                     fator_80_100, fator_100_120, fator_120_140, fator_ma140)
  VALUES (1, 4, 1, 1, 0, 0, 0, 0, 5, 0, 0);
-- The equipment identifier written into every record.
INSERT INTO rede (IDVK) VALUES (37);
-- The sample period in minutes: 5, 6, 10, 12, 15, 20, 30 or 60.
INSERT INTO tempos (TEMPO_AMOSTRA) VALUES (5);
-- One row per lane, in lane order: the detector spacing in cm (DISTANCIA).
INSERT INTO faixas (ATIVA, DISTANCIA, VIRTUAL_FX, SENTIDO) VALUES
  (1, 300, 0, 0), (1, 300, 0, 0), (1, 250, 0, 1), (1, 250, 0, 1);
-- Ten rows, category 1 to 10 in order: a vehicle longer than COMPR_MIN cm and
-- at most COMPR_MAX cm; with axle sensors, EIXOS is the category's axle mask.
-- A vehicle no row holds is category 10.
INSERT INTO categorias (COMPR_MIN, COMPR_MAX, EIXOS) VALUES
  (0, 250, 0), (250, 600, 0), (600, 900, 3), (900, 1300, 3), (1300, 1800, 7),
  (1800, 2500, 7), (2500, 3000, 7), (3000, 4000, 7), (0, 0, 0), (0, 0, 0);
-- One row per lane, in lane order: 1 when the lane's camera is active.
INSERT INTO IPcam (ATIVA) VALUES (1), (0), (1), (0);
COMMIT;
