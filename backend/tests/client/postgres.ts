// When the suite runs under scripts/with-postgres.sh, each backend serves from a database of its
// own in that throw-away cluster, named after its data folder so a restart finds its rows again.
import { spawnSync } from "node:child_process";
import path from "node:path";

export function postgresArgs(dataDir: string): string[] {
  const clusterUrl = process.env.QM_TEST_DATABASE_URL;
  if (!clusterUrl) return [];
  const name = `qm_${Buffer.from(path.basename(dataDir)).toString("hex")}`;
  const url = new URL(clusterUrl);
  const created = spawnSync(
    path.join(process.env.QM_TEST_PG_BIN ?? "", "psql"),
    ["-q", "-d", clusterUrl, "-c", `CREATE DATABASE ${name}`],
    { encoding: "utf8" },
  );
  if (created.status !== 0 && !created.stderr.includes("already exists")) {
    throw new Error(`cannot create database ${name}: ${created.stderr}`);
  }
  url.pathname = `/${name}`;
  return ["--database", url.toString()];
}
