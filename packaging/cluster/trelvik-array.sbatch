#!/bin/sh
# One part of photos/ per task of a Slurm job array: sbatch trelvik-array.sbatch
#SBATCH --job-name=trelvik
#SBATCH --array=1-16
#SBATCH --cpus-per-task=2
#SBATCH --chdir=/shared/data
#SBATCH --requeue

# The number of parts, equal to the last index of --array. It stays fixed
# when a task is submitted again on its own (sbatch --array=5 ...); another
# size: TRELVIK_PARTS=4 sbatch --array=1-4 trelvik-array.sbatch
parts=${TRELVIK_PARTS:-16}
part=$SLURM_ARRAY_TASK_ID
mkdir -p reports pages

# --resume: a task that is requeued or submitted again skips the photos
# whose outputs exist and does the rest.
trelvik-cli --auto -j "${SLURM_CPUS_PER_TASK:-1}" -o out --shard "$part/$parts" --resume \
  --report "reports/part-$part.json" --sheet "pages/part-$part.html" photos/
