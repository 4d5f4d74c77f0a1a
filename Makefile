# The only commands a person needs. Each installs what is missing first.
.PHONY: setup build run test bench fuzz format clean package release

setup:
	scripts/setup.sh

build: setup
	scripts/build.sh

run: setup
	scripts/run.sh

test: build
	scripts/test.sh

bench: build
	scripts/bench.sh

# The Debian package and the per-user archive, made from the built tree into build/package/.
package: build
	scripts/package.sh

# Signs the built program with the operator's minisign key and publishes it with the update feed
# into a backend's data folder:
#   make release QUILLMOTH_RELEASE_KEY=~/quillmoth.key QUILLMOTH_RELEASE_DIR=/srv/quillmoth/data
release: build
	scripts/release.sh

# libFuzzer runs of the content parser, the PNG decoder and the backend's parsers (every JSON
# entry point, realtime messages, tokens, query strings); not part of test.
fuzz: setup
	scripts/fuzz.sh

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
	cd ui && npx prettier --write .

clean:
	rm -rf build dist
